/*
 * Opens one setting dialog at a time through the entitlement gate and signals its opening and
 * closing by kind. After a dialog goes, it hides the panel and plays again, later after a picture
 * fit.
 */
#include "playback/session/TvSettingDialog.h"

#include "platform/Navigator.h"
#include "platform/PageState.h"
#include "playback/session/EntitlementGate.h"
#include "playback/rules/TvSettingRows.h"

TvSettingDialog::TvSettingDialog(PageState *host, const QUrl &dialogUrl, Player player)
    : QObject(host), m_host(host), m_dialogUrl(dialogUrl), m_player(std::move(player))
{
}

DialogHandle *TvSettingDialog::open(const QString &kind)
{
    // A second open while one still shows returns null, as does a gate that gives no handle;
    // neither emits opened.
    if (isOpen())
        return nullptr;
    DialogHandle *handle = EntitlementGate::openPlayerDialog(m_host, m_dialogUrl, kind, false);
    if (!handle)
        return nullptr;
    emit opened(kind);
    m_open = handle;
    // kind is captured by value, so closed() names the dialog that went even if another has opened
    // since.
    connect(handle, &DialogHandle::closed, this, [this, kind] { emit closed(kind); });
    return handle;
}

bool TvSettingDialog::isOpen() const { return m_open && m_open->isOpen(); }

void TvSettingDialog::close()
{
    if (m_open)
        m_open->close();
}

void TvSettingDialog::resume(const Player &player, bool fit)
{
    player.hidePanel();
    if (fit)
        player.later(tvplay::kFitRestartMs, player.playIfReady);
    else
        player.playIfReady();
}
