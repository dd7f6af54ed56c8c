/*
 * Supplies the two path functions from Qt's save and open dialogs, with one shared filter text so
 * both look for the same file ending.
 */
#include "widgets/setlist/setlist_file_picker.h"

#include <QFileDialog>
#include <QFileInfo>

namespace velmora {
namespace {

const QString kSuffix = QStringLiteral("velmora-setlist");

QString filters() {
    return QStringLiteral("Setlist do Velmora (*.%1);;Todos os arquivos (*)").arg(kSuffix);
}

}  // namespace

SetlistFilePicker SetlistFilePicker::system() {
    SetlistFilePicker picker;
    picker.exportPath = [](QWidget* parent, const QString& suggested) {
        // Cancelling gives an empty path, which is returned unchanged. A suffix already typed is
        // kept: "gig" becomes "gig.velmora-setlist", but "gig.txt" stays.
        QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar setlist"),
                                                    suggested, filters());
        // A name typed without the ending still opens with the import filter later.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += "." + kSuffix;
        return path;
    };
    picker.importPath = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Importar setlist"), {},
                                            filters());
    };
    return picker;
}

}  // namespace velmora
