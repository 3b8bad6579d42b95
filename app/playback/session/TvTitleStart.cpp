/*
 * Builds a TitleStart from route arguments: it clamps the episode index, stores it on the
 * controller when it changed, resolves the handed quality's address and picks the start second.
 */
#include "playback/session/TvTitleStart.h"

#include "Utils/Controller.h"
#include "Utils/Routes.h"

namespace tvplay {

TitleStart titleStart(const QVariantMap &arguments)
{
    TitleStart start;
    start.detail = arguments.value(PlayArgs::detail).toMap();
    Controller *controller = Utils::Commoncontroller();
    const int stored = controller ? controller->qisimIndex() : 0;
    const QVariant handedEpisode = arguments.value(kEpisodeArg);
    // A handed episode wins over the controller's stored index; without a controller the stored
    // index counts as 0.
    start.index = playback::clampEpisodeIndex(start.detail, handedEpisode.isValid() ? int(Utils::toInt(handedEpisode)) : stored);
    if (controller && start.index != stored)
        controller->setQisimIndex(start.index);
    const QVariantMap episode = playback::episodeAt(start.detail, start.index);
    const Quality handed = qualityNamed(episode, arguments.value(kQualityArg).toString());
    start.handedQuality = handed.url.isEmpty() ? QString() : handed.name;
    start.address = handed.url.isEmpty() ? playback::episodeAddress(episode) : handed.url;
    const qint64 preview = Utils::toInt(arguments.value(PlayArgs::previewPos));
    // Only a positive previewPos is used; zero or a missing one falls back to the episode's stored
    // resume position.
    start.startSeconds = preview > 0 ? preview : playback::resumePosition(episode.value(QStringLiteral("id")), start.detail);
    return start;
}

}  // namespace tvplay
