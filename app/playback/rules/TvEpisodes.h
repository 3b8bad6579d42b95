// What the television players keep and say of a title's episodes: the current episode where the
// rest of the program reads it, an episode's heading, and the episode dialog's header line.
#pragma once

#include <QString>
#include <QVariantMap>

namespace tvplay {

// A started episode becomes the current one where the rest of the program reads it.
void commitIndex(int index);
// "title n قىسىم" for the episode at index.
QString episodeHeading(const QVariantMap &detail, int index);
// The main player's episode dialog header: "toluk_qisim" ("0" when the record has none) and
// the episodes listed, in the stored interface language.
QString episodeHeader(const QVariantMap &detail);
// The second player's, from the translator's table ("0" also for an empty total).
QString episodeCountLine(const QVariantMap &detail);

}  // namespace tvplay
