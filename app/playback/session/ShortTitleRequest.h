// A short-drama title opened by its id rather than handed over: "Movie/index" {vid, device
// "web"}; a record goes to received (the screen takes it in and shows it), then the view is
// reported ("member/UserView", its fields in the order vid, qisim 1, mid of the first episode,
// uid of the stored user; its answer is not read); once that has answered, the record's user,
// when it has a nickname and an id above 0, is stored (global store and "Userinfo"), and
// reported runs. A failed or unreadable reply changes nothing; nothing runs once host closed.
#pragma once

#include <QVariant>
#include <QVariantMap>

#include <functional>

class PageState;

namespace playback {

void openShortTitleById(PageState *host, const QVariant &id, std::function<void(const QVariantMap &record)> received,
                        std::function<void()> reported);

}  // namespace playback
