#include "VlcBinding.h"

#include "PluginRegistry.h"
#include "VlcBindingLibrary.h"

#include <QDebug>

#include <vlc/vlc.h>

#include <iterator>

VlcBinding::VlcBinding(QObject *parent) : QObject(parent) {}

VlcBinding::~VlcBinding()
{
    if (m_instance)
        libvlc_release(m_instance);
}

bool VlcBinding::initialize()
{
    if (m_instance)
        return true;
    // The players draw their own titles and report their own errors.
    const char *const arguments[] = {"--no-video-title-show", "--quiet"};
    m_instance = libvlc_new(static_cast<int>(std::size(arguments)), arguments);
    if (!m_instance) {
        const char *error = libvlc_errmsg();
        qWarning().noquote() << "libVLC could not start:" << (error ? error : "no reason given");
    }
    return m_instance != nullptr;
}

void VlcBindingLibraryRegisterWithRegistrar(PluginRegistrar *registrar)
{
    if (registrar)
        registrar->publish(new VlcBinding);
}
