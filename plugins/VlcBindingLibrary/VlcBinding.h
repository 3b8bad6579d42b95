// The process's one libVLC instance behind VlcBindingInterface.
#pragma once

#include "VlcBindingInterface.h"

#include <QObject>

struct libvlc_instance_t;

class VlcBinding : public QObject, public VlcBindingInterface {
    Q_OBJECT
    Q_INTERFACES(VlcBindingInterface)
public:
    explicit VlcBinding(QObject *parent = nullptr);
    ~VlcBinding() override;

    Q_INVOKABLE bool initialize() override;
    Q_INVOKABLE bool isInitialized() const override { return m_instance != nullptr; }

    libvlc_instance_t *instance() const { return m_instance; }

private:
    libvlc_instance_t *m_instance = nullptr;
};
