/*
 * Loads the membership plans, shows them through the plan model, asks the server for a payment
 * code for the focused plan, and waits on that order's payment state. The constructor may open the
 * WeChat binding dialog, then calls GetVipdata; its reply fills the model and requests a code for
 * the first plan. Each getqrcode call takes a new order number. The code whose reply arrives last
 * becomes m_shownOrder, and only a failed wait on that order clears the code and shows an error. A
 * paid order toasts, emits "okvip", refreshes the stored user and goes back after kBackDelayMs if
 * this page is still on top.
 */
#include "pages/vip/VipState.h"

#include "Utils/Controller.h"
#include "Utils/EventBus.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/UserRefresh.h"
#include "components/Theme.h"
#include "components/TopBarActions.h"
#include "platform/Navigator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

// A missing "lang" value reads as an empty string, so anything but exactly "zh" gives the Uyghur
// texts and font.
bool storedChinese() { return Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh"); }

void errorToast(const QString &message) { LoadingService::toastError(message, VipState::kErrorToastMs); }

// What a paid order does, whether or not its page is still there.
void paymentDone(const QPointer<VipState> &page) {
    // These three steps run even when the page is already gone, so a payment finished after
    // closing is still announced and the user refreshed.
    LoadingService::toast(QStringLiteral("支付成功"));
    EventBus::emitEvent(QStringLiteral("okvip"));
    Utils::refreshStoredUser(nullptr);
    // The back step leaves this page, never another one that came over it meanwhile.
    if (page && page->isOnTop()) {
        VipState *state = page.data();
        state->singleShot(VipState::kBackDelayMs, [state] {
            // Checked again when the delay ends, because another page may have opened over this
            // one in between.
            if (state->isOnTop())
                state->navigator()->back();
        });
    }
}

}  // namespace

VipState::VipState(const QVariantMap &, QObject *parent)
    : PageState(parent), m_planModel(new RecordListModel({"name", "price", "days", "id"}, this)) {
    // With no controller, or a user who needs no binding, no dialog opens; the plan list loads
    // either way.
    const Controller *controller = Utils::Commoncontroller();
    if (controller && Utils::needsWechatBinding(controller->get(QStringLiteral("userInfo"))))
        openBindingDialogAfterFirstFrame();
    GetVipdata();
}

VipState::~VipState() = default;

QString VipState::expiredText() const {
    return storedChinese() ? QStringLiteral("二维码已过期 ， 请刷新二维码")
                           : QStringLiteral("ئىككىلىك كود ئەمەلدىن قالدى  ، كودنى يىڭىلاپ سىتىۋىلىڭ");
}

QString VipState::storedFont() const { return Theme::bodyFamilyFor(storedChinese() ? QStringLiteral("zh") : QStringLiteral("ug")); }

void VipState::setQrText(const QString &text) {
    if (text == m_qrText)
        return;
    m_qrText = text;
    emit qrTextChanged();
}

void VipState::setLoading(bool loading) {
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void VipState::openBindingDialogAfterFirstFrame() {
    // The next turn: the navigator has shown the page by then.
    QTimer::singleShot(0, guard(), [this] {
        const auto open = [this] {
            // The page may have closed before the frame arrives, so the dialog opens only while it
            // is still open.
            if (isOpen())
                Utils::showBindWechatDialog(*navigator());
        };
        QQuickWindow *window = page() ? page()->window() : nullptr;
        // Without a shown window no frame will come, so the dialog opens at once instead of
        // waiting for one.
        if (!window || !window->isExposed()) {
            open();
            return;
        }
        // The connection fires once, on the first swapped frame; update() asks for that frame so
        // the wait cannot hang on an idle window.
        connect(window, &QQuickWindow::frameSwapped, guard(), open, Qt::SingleShotConnection);
        window->update();
    });
}

void VipState::GetVipdata() {
    setLoading(true);
    Utils::Krequest(guard(), QStringLiteral("member/VipList"), Utils::FormBody{{QStringLiteral("device"), QStringLiteral("web")}},
                    [this](const QVariant &reply) {
                        // The list is read whatever the code; anything but a list of records is none.
                        m_plans = Utils::recordList(Utils::replyData(reply));
                        const bool chinese = storedChinese();
                        QVariantList shown;
                        shown.reserve(m_plans.size());
                        for (const QVariant &entry : std::as_const(m_plans)) {
                            QVariantMap plan = entry.toMap();
                            // Each row gets its display fields: the title in the stored language,
                            // the money with a yen sign in front, and the days and id as integers.
                            plan.insert(QStringLiteral("name"),
                                        Utils::toText(plan.value(chinese ? QStringLiteral("title_zh") : QStringLiteral("title"))));
                            plan.insert(QStringLiteral("price"), QStringLiteral("￥") + Utils::toText(plan.value(QStringLiteral("money"))));
                            plan.insert(QStringLiteral("days"), Utils::toInt(plan.value(QStringLiteral("day"))));
                            plan.insert(QStringLiteral("id"), Utils::toInt(entry.toMap().value(QStringLiteral("id"))));
                            shown.append(plan);
                        }
                        m_planModel->setRecords(shown);
                        emit plansChanged();
                        // With no plans, loading ends here; otherwise it ends when the first
                        // plan's code request answers.
                        if (m_plans.isEmpty())
                            setLoading(false);
                        else
                            getqrcode(Utils::toInt(m_plans.first().toMap().value(QStringLiteral("id"))));
                    });
}

void VipState::planFocused(int index) {
    // An index outside the plan list is ignored and requests no code.
    if (index < 0 || index >= m_plans.size())
        return;
    getqrcode(Utils::toInt(m_plans.at(index).toMap().value(QStringLiteral("id"))));
}

void VipState::getqrcode(qint64 vid) {
    // If plans 1 and 2 are focused quickly, orders n and n+1 are made; whichever code arrives last
    // is shown and becomes m_shownOrder.
    const quint64 order = ++m_lastOrder;
    QPointer<VipState> self(this);
    // An order answering after the page closed still starts its poll: a payment of it must
    // still be honoured. The handler therefore lives as long as the application.
    Utils::Krequest(QCoreApplication::instance(), QStringLiteral("tv/tvbuy"), Utils::FormBody{{QStringLiteral("vid"), vid}},
                    [self, order](const QVariant &reply) {
                        const QVariantMap data = Utils::replyData(reply).toMap();
                        const QString code = Utils::toText(data.value(QStringLiteral("qrcode")));
                        // An empty code changes nothing on screen and starts no payment wait, but
                        // loading still ends.
                        if (!code.isEmpty()) {
                            if (self) {
                                self->m_shownOrder = order;
                                self->setQrText(code);
                            }
                            // The wait starts even when the page is gone, since self is only
                            // checked inside it.
                            getpaystate(self, Utils::toInt(data.value(QStringLiteral("orderid"))), order);
                        }
                        if (self)
                            self->setLoading(false);
                    });
}

void VipState::getpaystate(const QPointer<VipState> &self, qint64 orderId, quint64 order) {
    Utils::Krequest(QCoreApplication::instance(), QStringLiteral("tv/getpaystate"),
                    Utils::FormBody{{QStringLiteral("orderid"), orderId}},
                    [self, order](const QVariant &reply) {
                        // Success is handled before any page check, so it counts for any order,
                        // shown or not, open page or not.
                        if (Utils::isCodeNumber200(reply)) {
                            paymentDone(self);
                            return;
                        }
                        // Only the code on screen can expire; an older order's end says nothing about it.
                        if (!self || !self->isOpen() || order != self->m_shownOrder)
                            return;
                        // Clearing the shown order means a later answer for this same order no
                        // longer matches.
                        self->m_shownOrder = 0;
                        self->setQrText(QString());
                        errorToast(Utils::replyMsg(reply));
                    }, kPollTimeoutMs);
}
