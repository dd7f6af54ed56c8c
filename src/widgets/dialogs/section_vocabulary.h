#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// The section names a musician picks from, as shown. Other names may be typed; these are the
// ones the spoken guide knows. Held here until the models carry the guide's own list.
inline QStringList sectionVocabulary() {
    return {
        QStringLiteral("Intro"),        QStringLiteral("Verso 1"),
        QStringLiteral("Verso 2"),      QStringLiteral("Verso 3"),
        QStringLiteral("Verso 4"),      QStringLiteral("Verso 5"),
        QStringLiteral("Verso 6"),      QStringLiteral("Pré-refrão 1"),
        QStringLiteral("Pré-refrão 2"), QStringLiteral("Pré-refrão 3"),
        QStringLiteral("Refrão 1"),     QStringLiteral("Refrão 2"),
        QStringLiteral("Refrão 3"),     QStringLiteral("Refrão 4"),
        QStringLiteral("Ponte 1"),      QStringLiteral("Ponte 2"),
        QStringLiteral("Ponte 3"),      QStringLiteral("Interlúdio"),
        QStringLiteral("Instrumental"), QStringLiteral("Solo"),
        QStringLiteral("Final"),        QStringLiteral("Tag"),
    };
}

}  // namespace velmora
