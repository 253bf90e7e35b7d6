#pragma once
// The few widget kinds the panel needs beyond plain frames and labels.

#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <functional>
#include <vector>

namespace brivatag {

// Background (and text) colour through the palette; `texto` empty keeps the text colour.
void pintar(QWidget* w, const char* fundo, const char* texto = nullptr);

// The panel window. A key press of Escape and a left-button press reach it from every child
// that lets them pass (all but the add button), and call `ao_fechar`.
class JanelaPainel : public QWidget {
  public:
    JanelaPainel();
    std::function<void()> ao_fechar;
    // Lays the three fixed columns out for the current size.
    void dispor();
    QWidget* strip = nullptr;
    QWidget* corpo = nullptr;
    QWidget* barholder = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

// The countdown's track; keeps the bar at (0, 0), full width, frac of its own height.
class SuporteBarra : public QWidget {
  public:
    explicit SuporteBarra(QWidget* parent);
    QWidget* bar = nullptr;
    void definir(double frac);

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    double frac_ = 1.0;
};

// The card's column: rows stacked from the top at their natural heights, each with a gap
// above it; one row may grow into the height the others leave. Rows that do not fit are cut
// off at the bottom, and the column never asks its parents for more room.
class Coluna : public QLayout {
  public:
    explicit Coluna(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~Coluna() override;
    // `esquerda`: natural width at the left edge; otherwise the full width (up to the row's
    // maximum width).
    void adicionar(QWidget* w, int gap, bool esquerda = false, bool cresce = false);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(linhas_.size()); }
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& r) override;

  private:
    struct Linha {
        QLayoutItem* item;
        int gap;
        bool esquerda;
        bool cresce;
    };
    static int altura(const Linha& l, int largura);
    int largura(const Linha& l, int disponivel) const;
    std::vector<Linha> linhas_;
};

// Two square rings side by side, the red one over the paper one.
class MarcaLogo : public QWidget {
  public:
    explicit MarcaLogo(QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* e) override;
};

// The add button: a label that darkens under the pointer and acts on the press, keeping the
// press from the panel's click-to-hide.
class BotaoAdicionar : public QLabel {
  public:
    BotaoAdicionar(const QString& texto, QWidget* parent, std::function<void()> ao_pressionar);

  protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    std::function<void()> ao_pressionar_;
};

}  // namespace brivatag
