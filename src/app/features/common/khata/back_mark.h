#pragma once
#include <QIcon>
#include <QAbstractButton>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane {

// The back button of a khata page's bar: the drawn back arrow in the theme's ink, set
// again at each render so that it follows a change of theme.
inline void showBackMark(QAbstractButton* back) {
  back->setText(QString());
  back->setIconSize(QSize(22, 22));
  back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, sky().ink, back->devicePixelRatioF())));
}

}  // namespace qirvane
