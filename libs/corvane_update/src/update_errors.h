#pragma once

#include <QString>

#include <exception>
#include <string>

namespace corvane::update {

// Base of the updater's two failures: one complete sentence for the user.
class UpdateFailure : public std::exception {
public:
    explicit UpdateFailure(QString message)
        : message(std::move(message))
        , _utf8(this->message.toStdString())
    {}
    const char *what() const noexcept override { return _utf8.c_str(); }

    QString message;

private:
    std::string _utf8;
};

// A manifest that is malformed, badly signed or not acceptable.
class ManifestException : public UpdateFailure {
public:
    using UpdateFailure::UpdateFailure;
};

// A failure of the transport or of the installation.
class UpdateException : public UpdateFailure {
public:
    using UpdateFailure::UpdateFailure;
};

// The user stopped the work (Cancel on a download); nothing to report.
class UpdateCancelled : public UpdateFailure {
public:
    UpdateCancelled()
        : UpdateFailure(QStringLiteral("The update was cancelled."))
    {}
};

} // namespace corvane::update
