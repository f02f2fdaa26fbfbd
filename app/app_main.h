#pragma once

#include "state/portal.h" // before the controller, whose inline portal() needs it whole
#include "state/session_controller.h"

#include <QByteArray>

class QApplication;
class QWidget;

namespace corvane {

// The library's entry point, called by the host once its window exists and its plug-ins are
// registered: runs start-up in order (updater, certificate authority, identity client unless in
// dev mode, keychain store, care-client factory, session controller), puts the root into
// `window` and runs the event loop until the window closes. Returns the exit code; 1 when the
// certificate authority is missing, before any channel exists.
int runApp(QApplication &application, QWidget *window);

// The care-client factory of start-up: a GrpcCareApi per call, over the certificate authority
// loaded once.
state::CareApiFactory careApiFactory(QByteArray caPem);

} // namespace corvane
