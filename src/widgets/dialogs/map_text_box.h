#pragma once

#include <QWidget>
#include <vector>

#include "models/song_section.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

// A song's map as tempo-map text, one section a line as the free Linux click reads it: shown to
// copy ("Copiar" puts it on the clipboard) and a place to paste a whole map into. "Aplicar"
// reads the box: a map that reads is reported by mapRead(); a line that does not read is shown
// as "Linha 3: <why>" and nothing is reported. "Voltar" reports backChosen() and changes nothing.
// UI thread.
class MapTextBox : public QWidget {
    Q_OBJECT
  public:
    explicit MapTextBox(QWidget* parent = nullptr);

    // Fills the box with `sections` as text, all of it selected, so a paste replaces it whole.
    void showMap(const std::vector<SongSection>& sections);

    QPlainTextEdit* textField() const { return m_text; }
    // The reason the last "Aplicar" failed; empty after a map that read.
    QString errorText() const;

  signals:
    void mapRead(const std::vector<velmora::SongSection>& sections);
    void backChosen();

  private:
    void apply();

    QPlainTextEdit* m_text;
    QLabel* m_error;
};

}  // namespace velmora
