// The countdown bar's track.

#include "panel/bar_holder.h"

namespace brivatag {

BarHolder::BarHolder(QWidget* parent) : QWidget(parent), bar_(new QWidget(this)) {}

void BarHolder::set_fraction(double frac) {
    frac_ = frac;
    bar_->setGeometry(0, 0, width(), static_cast<int>(frac_ * height()));
}

void BarHolder::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    set_fraction(frac_);
}

}  // namespace brivatag
