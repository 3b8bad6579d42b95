// The membership purchase page ("/vip"): the server's plans, a payment code for the plan that
// has the focus, and a long poll per order until the server reports it paid.
//
// Every focus gain of a plan makes a new order ("tv/tvbuy") whose code replaces the one shown
// and whose poll ("tv/getpaystate", 60 s) starts at once; earlier orders keep their polls. Only
// the poll of the order whose code is on screen may turn the code box to its expired state;
// a payment of any order, an older one too and one that answers after the page closed, shows
// "支付成功", emits "okvip", refreshes the stored user and, while this page is still on top,
// goes back one page 5 s later.
#pragma once

#include "components/RecordListModel.h"
#include "platform/PageState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class VipState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /vip route")
    // The plans as the server sent them, in its order.
    Q_PROPERTY(QVariantList plans READ plans NOTIFY plansChanged)
    // The plans for the view; roles: name (by the stored "lang"), price ("￥" + money),
    // days (the validity in days, 0 when absent), id, record.
    Q_PROPERTY(RecordListModel *planModel READ planModel CONSTANT)
    // The text drawn as the payment code; empty: no valid code, the box shows it expired.
    Q_PROPERTY(QString qrText READ qrText NOTIFY qrTextChanged)
    // From the start of a plan load until its first order answered (or no plan came).
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The expired box's text and font, by the stored "lang".
    Q_PROPERTY(QString expiredText READ expiredText CONSTANT)
    Q_PROPERTY(QString storedFont READ storedFont CONSTANT)
public:
    static constexpr int kPollTimeoutMs = 60 * 1000;
    static constexpr int kBackDelayMs = 5000;
    static constexpr int kErrorToastMs = 2000;

    explicit VipState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~VipState() override;

    QVariantList plans() const { return m_plans; }
    RecordListModel *planModel() const { return m_planModel; }
    QString qrText() const { return m_qrText; }
    bool isLoading() const { return m_isLoading; }
    QString expiredText() const;
    QString storedFont() const;

    // Loads the plans and orders the first one; also the scaffold's Refresh.
    Q_INVOKABLE void GetVipdata();
    // Orders plan vid: a new code and its poll.
    Q_INVOKABLE void getqrcode(qint64 vid);
    // A plan tile gained the focus: that plan is ordered anew.
    Q_INVOKABLE void planFocused(int index);

signals:
    void plansChanged();
    void qrTextChanged();
    void isLoadingChanged();

private:
    void setQrText(const QString &text);
    void setLoading(bool loading);
    // One poll per order; it acts after the page closed too (self is then null).
    static void getpaystate(const QPointer<VipState> &self, qint64 orderId, quint64 order);
    void openBindingDialogAfterFirstFrame();

    QVariantList m_plans;
    RecordListModel *m_planModel;
    QString m_qrText;
    bool m_isLoading = false;
    // Orders are numbered as they are sent; the one whose code is on screen (0: none).
    quint64 m_lastOrder = 0;
    quint64 m_shownOrder = 0;
};
