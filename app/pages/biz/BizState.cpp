/*
 * Works out the about or help page's title from the route's "type" and the stored "lang", and for
 * the about form reads the language's about text from the global settings record once, at
 * construction.
 */
#include "pages/biz/BizState.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"

BizState::BizState(const QVariantMap &arguments, QObject *parent) : PageState(parent) {
    const QString type = Utils::toText(arguments.value(QStringLiteral("type")));
    const bool chinese = Utils::local(QStringLiteral("lang")) == QStringLiteral("zh");
    const bool help = type == QLatin1String("yardam");
    // Only "biz" shows the about text. "yardam" gets the help title. Any other type, including
    // none, gets the about title over the empty placeholder.
    m_aboutForm = type == QLatin1String("biz");
    if (help)
        m_title = chinese ? QStringLiteral("帮助") : QStringLiteral("ياردەم مەركىزى");
    else
        m_title = chinese ? QStringLiteral("关于我们") : QStringLiteral("بىز ھەققىدە");
    if (m_aboutForm) {
        if (Controller *controller = Utils::Commoncontroller()) {
            const QVariant setting = (*controller)[QStringLiteral("SettingInfo")];
            const QVariant text = setting.toMap().value(chinese ? QStringLiteral("biz_zh") : QStringLiteral("biz"));
            m_aboutText = Utils::toText(text);
        }
    }
}
