// "Copy Link": puts the app's link to what a view shows on the clipboard (state/app_link.h).
#pragma once

#include <QString>

#include <functional>

class CorvaneButton;

namespace corvane::ui {

// A compact secondary button, key `key`. A click copies `link()` and the button says "Copied" for
// a moment; an empty link copies nothing (the caller disables the button then).
CorvaneButton *createCopyLinkButton(const QString &key, std::function<QString()> link);

} // namespace corvane::ui
