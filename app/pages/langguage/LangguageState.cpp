/*
 * Loads the front page once at construction and keeps up to kMaxPosters records from the first
 * non-empty list in kPosterSources, feeding both the posters list and the poster model. A language
 * press (openFan) sets choosing, starts the 0-to-1 fan animation if there are posters, and arms a
 * timer that hands over after kHandOverMs. The animation's value is kept in m_fanAngle, and
 * rotations derives every poster's angle from it through posterRotation, so both properties share
 * fanAngleChanged.
 */
#include "pages/langguage/LangguageState.h"

#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "components/RecordListModel.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"

#include <QEasingCurve>
#include <QQmlEngine>
#include <QVariantAnimation>

namespace {

// The front page's lists that hold current titles, most current first.
const char *const kPosterSources[] = {"jin_yigi", "tawsiya", "kino", "kiska", "tiyatir"};
}  // namespace

qreal LangguageState::posterRotation(int index, int count, qreal t) {
    // Posters fan around the middle index: with count 7 at t 1, index 0 gives (0-3)*20 = -60,
    // index 3 gives 0 and index 6 gives 60 degrees; count/2 is integer division, so count 4 gives
    // -40, -20, 0 and 20.
    return (index - count / 2) * kFanStepDegrees * t;
}

LangguageState::LangguageState(const QVariantMap &, QObject *parent)
    : PageState(parent), m_fan(new QVariantAnimation(this)), m_handOverTimer(makeTimer(true)),
      m_posterModel(new RecordListModel({"picture"}, this)) {
    m_fan->setStartValue(0.0);
    m_fan->setEndValue(1.0);
    m_fan->setDuration(kFanMs);
    m_fan->setEasingCurve(QEasingCurve::OutBack);
    // Each animation step lands in m_fanAngle; rotations reads it, which is why one signal
    // notifies both properties.
    connect(m_fan, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fanAngle = value.toReal();
        emit fanAngleChanged();
    });
    loadMovies();
}

LangguageState::~LangguageState() {
    m_fan->stop();
    m_handOverTimer->stop();
}

QVariantList LangguageState::rotations() const {
    QVariantList angles;
    const int count = int(m_posters.size());
    for (int i = 0; i < count; ++i)
        angles.append(posterRotation(i, count, m_fanAngle));
    return angles;
}

void LangguageState::loadMovies() {
    Utils::Krequest(guard(), QStringLiteral("tv/gethome"),
                    Utils::FormBody{{QStringLiteral("page"), 1}, {QStringLiteral("topactiv"), 9999}},
                    [this](const QVariant &reply) {
                        // Whatever the code, a front page in "data" gives the posters.
                        const QVariant data = Utils::replyData(reply);
                        // A reply without a map in "data" leaves the posters empty; a press then
                        // skips the fan but still hands over.
                        if (data.typeId() != QMetaType::QVariantMap)
                            return;
                        const QVariantMap home = data.toMap();
                        // Sources are tried in order and the first one with records ends the loop,
                        // so later lists are never read.
                        for (const char *source : kPosterSources) {
                            const QVariantList list = Utils::recordList(home.value(QLatin1String(source)));
                            if (list.isEmpty())
                                continue;
                            QVariantList posters;
                            // mid keeps at most kMaxPosters entries; a shorter list is taken
                            // whole.
                            for (const QVariant &entry : list.mid(0, kMaxPosters)) {
                                QVariantMap poster = entry.toMap();
                                const QString image = Utils::toText(poster.value(QStringLiteral("image")));
                                poster.insert(QStringLiteral("picture"),
                                              image.isEmpty() ? Utils::toText(poster.value(QStringLiteral("img")))
                                                              : image);
                                posters.append(poster);
                            }
                            m_posters = posters;
                            m_posterModel->setRecords(posters);
                            emit postersChanged();
                            // rotations depends on the poster count as well as the angle, so it is
                            // re-announced even though the angle did not move.
                            emit fanAngleChanged();
                            return;
                        }
                    });
}

void LangguageState::openFan(const QString &code) {
    // The first press wins; an unknown code is no press at all.
    if (m_choosing || (code != QLatin1String("ug") && code != QLatin1String("zh")))
        return;
    // Nothing resets choosing, so every later press returns early.
    m_choosing = true;
    emit choosingChanged();
    if (!m_posters.isEmpty())
        m_fan->start();
    // The code is captured by value for the timer; this connect runs once only, since m_choosing
    // blocks every later call.
    connect(m_handOverTimer, &ServiceTimer::timeout, this, [this, code] { handOver(code); });
    m_handOverTimer->start(kHandOverMs);
}

void LangguageState::handOver(const QString &code) {
    // A page left during the wait changes nothing.
    if (!isOpen())
        return;
    Utils::local(QStringLiteral("lang"), QStringLiteral("get"), code);
    Translator::instance()->setLocale(code);
    if (Navigator *nav = navigator())
        nav->clearAndPushPage(nav->pageFor(QStringLiteral("/home")));
}
