// Which form factor the application runs as. A desktop session gets the desktop variants
// (libVLC players, the desktop detail page, text fields); SARVEK_FORM_FACTOR=tv selects the
// television variants, so both can run on one machine. The answer is read at each call, so
// a choice made "when the route is opened" follows the setting of that moment.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class PlatformInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDesktop READ desktop CONSTANT)
public:
    enum class FormFactor { Desktop, Television };

    explicit PlatformInfo(QObject *parent = nullptr) : QObject(parent) {}

    static FormFactor formFactor();
    static bool isDesktop() { return formFactor() == FormFactor::Desktop; }
    static bool isTelevision() { return formFactor() == FormFactor::Television; }

private:
    bool desktop() const { return isDesktop(); }
};
