/*
 * Declares the factories whose test objects main runs and then deletes.
 */
#pragma once

#include <QObject>

QObject *makeThemeControlsTest();
QObject *makeOverlaysTest();
QObject *makeLayoutTest();
QObject *makeTableTest();
QObject *makeDndTipsTest();
