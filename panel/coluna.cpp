/*
 * Stacks widgets from top to bottom as a Qt layout, each after its own gap, in the order they were
 * added. Placing walks the rows twice: the first pass measures the fixed ones, because the height
 * of a row marked `cresce` also depends on the rows below it. The second pass then sets the
 * positions.
 */
#include <QWidget>
#include <algorithm>

#include "panel/widgets.h"

namespace brivatag {

Coluna::~Coluna() {
    for (auto& l : linhas_) delete l.item;
}

void Coluna::adicionar(QWidget* w, int gap, bool esquerda, bool cresce) {
    addChildWidget(w);
    linhas_.push_back({new QWidgetItem(w), gap, esquerda, cresce});
    invalidate();
}

void Coluna::addItem(QLayoutItem* item) {
    linhas_.push_back({item, 0, false, false});
}

QLayoutItem* Coluna::itemAt(int i) const {
    return i >= 0 && i < count() ? linhas_[static_cast<std::size_t>(i)].item : nullptr;
}

QLayoutItem* Coluna::takeAt(int i) {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = linhas_[static_cast<std::size_t>(i)].item;
    linhas_.erase(linhas_.begin() + i);
    return item;
}

// A wrapped text gets higher as it gets narrower, so its height has to be asked for at the width
// the row will really have.
int Coluna::altura(const Linha& l, int largura) {
    return l.item->hasHeightForWidth() ? l.item->heightForWidth(largura)
                                       : l.item->sizeHint().height();
}

int Coluna::largura(const Linha& l, int disponivel) const {
    const int natural = l.esquerda ? l.item->sizeHint().width() : l.item->maximumSize().width();
    return std::min(disponivel, natural);
}

QSize Coluna::sizeHint() const {
    int w = 0, h = 0;
    for (const auto& l : linhas_) {
        w = std::max(w, l.item->sizeHint().width());
        h += l.gap + (l.cresce ? 0 : l.item->sizeHint().height());
    }
    return {w, h};
}

void Coluna::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    std::vector<int> alturas;
    int fixas = 0;
    for (const auto& l : linhas_) {
        const int h = l.cresce ? 0 : altura(l, largura(l, r.width()));
        alturas.push_back(h);
        fixas += l.gap + h;
    }
    int y = r.top();
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
        const Linha& l = linhas_[i];
        // With 500 px of fixed rows in a height of 450 the difference is -50; held at 0, it cannot
        // pull the next row upwards.
        const int h = l.cresce ? std::max(0, r.height() - fixas) : alturas[i];
        y += l.gap;
        // Rows past the bottom keep their place and are clipped by the column.
        l.item->setGeometry(QRect(r.left(), y, largura(l, r.width()), h));
        y += h;
    }
}

}  // namespace brivatag
