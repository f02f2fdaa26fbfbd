#pragma once

#include "state/portal.h" // before the controller, whose inline portal() needs it whole
#include "state/session_controller.h"

#include <QByteArray>

class QApplication;
class QWidget;

namespace corvane {

namespace state {
class InstanceServer;
} // namespace state

// What the program was asked at launch: a link to open (as given on the command line; "" for
// none) and the socket on which later launches hand theirs over (none when it could not listen).
struct Launch {
    QString link;
    state::InstanceServer *instances = nullptr;
};

// The library's entry point, called by the host once its window exists and its plug-ins are
// registered: runs start-up in order (updater, certificate authority, identity client unless in
// dev mode, keychain store, care-client factory, session controller), puts the root into
// `window` and runs the event loop until the window closes. Returns the exit code; 1 when the
// certificate authority is missing, before any channel exists. The launch's link, and those of
// later launches, open once a session has loaded.
int runApp(QApplication &application, QWidget *window, const Launch &launch = {});

// The care-client factory of start-up: a GrpcCareApi per call, over the certificate authority
// loaded once.
state::CareApiFactory careApiFactory(QByteArray caPem);

} // namespace corvane
