// The exported entry of data/libapp.so that the desktop host looks up by name.
#include "AppEntry.h"

#include "Startup.h"
#include "platform/MemoryTrim.h"
#include "platform/Navigator.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT int sarvek_app_main(const SarvekHostContext *context, int argc,
                                             const char *const *argv)
{
    if (!context || context->abiVersion != SARVEK_HOST_ABI_VERSION || !context->engine
        || !context->view || !context->plugins)
        return 1;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv && argv[i] ? argv[i] : "");
    const int result = appMain(*context, arguments);
    // A page that closed leaves its pictures, textures and items freed but held by the
    // allocator; they go back to the system once the change is over.
    if (Navigator *navigator = result == 0 ? Startup::navigator() : nullptr)
        QObject::connect(navigator, &Navigator::stackChanged, navigator, &MemoryTrim::soon);
    return result;
}

// The host calls the entry through this type under the name SARVEK_APP_ENTRY_SYMBOL.
static_assert(std::is_same_v<decltype(&sarvek_app_main), SarvekAppEntry>);
