// An application library that starts without drawing anything and keeps what its entry saw,
// for the tests to read back through sarvek_test_entry_record.
#include "PluginRegistry.h"
#include "SarvekHost.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

struct EntryRecord {
    int calls = 0;
    int abiVersion = 0;
    bool hadEngine = false;
    bool hadView = false;
    QList<QByteArray> arguments;
    QStringList pluginsAtEntry;
};

static EntryRecord record;

extern "C" Q_DECL_EXPORT const EntryRecord *sarvek_test_entry_record()
{
    return &record;
}

extern "C" Q_DECL_EXPORT int sarvek_app_main(const SarvekHostContext *context, int argc,
                                             const char *const *argv)
{
    record = EntryRecord();
    record.calls = 1;
    record.abiVersion = context->abiVersion;
    record.hadEngine = context->engine != nullptr;
    record.hadView = context->view != nullptr;
    for (int i = 0; i < argc; ++i)
        record.arguments << QByteArray(argv[i]);
    record.pluginsAtEntry = context->plugins->names();
    return qEnvironmentVariableIntValue("SARVEK_TEST_ENTRY_RESULT");
}
