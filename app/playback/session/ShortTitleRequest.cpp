/*
 * Fetches a short-drama title by id, hands the record to received, then reports a view and, once
 * that answers, stores the record's user and runs reported. The view is sent only from the first
 * reply's handler, so a failed fetch reports nothing; both handlers return early once host has
 * closed.
 */
#include "playback/session/ShortTitleRequest.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "platform/PageState.h"
#include "playback/session/EntitlementGate.h"

namespace playback {

namespace {

void reportView(PageState *host, const QVariant &id, const QVariantMap &record, std::function<void()> reported)
{
    // The record's own id wins over the id asked for, and qisim goes as 1 whatever the record
    // holds.
    Utils::FormBody view{{QStringLiteral("vid"), record.value(QStringLiteral("id"), id)}, {QStringLiteral("qisim"), 1}};
    const QVariantList all = record.value(QStringLiteral("qisim")).toList();
    // mid is added only when the record has at least one episode; an empty list leaves it out.
    if (!all.isEmpty())
        view.append({QStringLiteral("mid"), all.first().toMap().value(QStringLiteral("id"))});
    if (Controller *controller = Utils::Commoncontroller()) {
        const QVariant user = (*controller)[QStringLiteral("userInfo")];
        // uid is sent only when the stored user is a map carrying an id, so a guest's view goes
        // without one.
        if (user.typeId() == QMetaType::QVariantMap && user.toMap().contains(QStringLiteral("id")))
            view.append({QStringLiteral("uid"), user.toMap().value(QStringLiteral("id"))});
    }
    Utils::Krequest(host->guard(), QStringLiteral("member/UserView"),
                    Utils::FormBody{{QStringLiteral("data"), QVariant::fromValue(view)}},
                    [host, record, reported](const Utils::ApiReply &) {
                        // The reply is not read: any answer, failed or not, stores the user and
                        // runs reported, unless the screen has closed.
                        if (!host->isOpen())
                            return;
                        EntitlementGate::storeRecordUser(record, StoredUser::Named);
                        reported();
                    });
}

}  // namespace

void openShortTitleById(PageState *host, const QVariant &id, std::function<void(const QVariantMap &record)> received,
                        std::function<void()> reported)
{
    Utils::Krequest(host->guard(), QStringLiteral("Movie/index"),
                    Utils::FormBody{{QStringLiteral("vid"), id}, {QStringLiteral("device"), QStringLiteral("web")}},
                    [host, id, received, reported](const Utils::ApiReply &reply) {
                        const QVariant data = Utils::replyData(reply);
                        if (!host->isOpen() || !Utils::isOk(reply) || data.typeId() != QMetaType::QVariantMap)
                            return;
                        const QVariantMap record = data.toMap();
                        received(record);
                        reportView(host, id, record, reported);
                    });
}

}  // namespace playback
