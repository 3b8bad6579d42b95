// The language chooser's behaviour: a fan of current posters (the front page's newest titles)
// and two buttons. The first press opens the fan; two seconds later the choice is stored as
// "lang", the interface locale follows it (texts, direction and font of the whole frame) and
// the home screen replaces every open page. Later presses change nothing.
#pragma once

#include "platform/PageState.h"
#include "components/RecordListModel.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QVariantAnimation;
class ServiceTimer;

class LangguageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /langguage route")
    // Up to 7 posters, each the front page's record with "picture" added ("image", else "img").
    Q_PROPERTY(QVariantList posters READ posters NOTIFY postersChanged)
    // The same posters as a list model; roles: picture, record.
    Q_PROPERTY(RecordListModel *posterModel READ posterModel CONSTANT)
    // Set by the first press.
    Q_PROPERTY(bool choosing READ choosing NOTIFY choosingChanged)
    // The fan's opening, 0 (closed) to 1 (open), along an ease-out-back curve over 800 ms.
    Q_PROPERTY(qreal fanAngle READ fanAngle NOTIFY fanAngleChanged)
    // Each poster's rotation in degrees (clockwise) at the current opening.
    Q_PROPERTY(QVariantList rotations READ rotations NOTIFY fanAngleChanged)
public:
    static constexpr int kMaxPosters = 7;
    static constexpr int kFanMs = 800;
    static constexpr int kHandOverMs = 2000;
    static constexpr qreal kFanStepDegrees = 20;

    // Rotation in degrees (clockwise) of poster index of count at the fan opening t.
    static qreal posterRotation(int index, int count, qreal t);

    explicit LangguageState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~LangguageState() override;

    QVariantList posters() const { return m_posters; }
    RecordListModel *posterModel() const { return m_posterModel; }
    bool choosing() const { return m_choosing; }
    qreal fanAngle() const { return m_fanAngle; }

    QVariantList rotations() const;
    // `_openFan`: a language button was pressed ("ug" or "zh").
    Q_INVOKABLE void openFan(const QString &code);

signals:
    void postersChanged();
    void choosingChanged();
    void fanAngleChanged();

private:
    void loadMovies();
    void handOver(const QString &code);

    QVariantList m_posters;
    bool m_choosing = false;
    qreal m_fanAngle = 0;
    QVariantAnimation *m_fan;
    ServiceTimer *m_handOverTimer;
    RecordListModel *m_posterModel;
};
