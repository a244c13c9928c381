/*
 * Checks that the icons can be read from the program's Qt resources once register_icons() has run.
 * The SVG icons must parse, have a 24 × 24 view box and leave ink when drawn; the PNG pictures
 * must load at the size given beside their path.
 */
#include "ui/widgets/icons.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <string>

#include "tests/support/gui/window_checks_qt.h"

namespace kolvo::ui::widgets {
namespace icons_test {

TEST(IconsTest, EveryIconIsEmbeddedAtItsSize) {
  register_icons();
  register_icons();  // registering again is harmless
  for (const char* name :
       {"board", "joint", "nesting", "marking", "branding", "machining", "production", "export", "item"}) {
    const QString path = QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(name));
    QSvgRenderer renderer(path);
    ASSERT_TRUE(renderer.isValid()) << name;
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 24, 24)) << name;
    // Drawn at twice the view box on white: of 48 × 48 = 2304 pixels, more than 100 must come out
    // dark.
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    renderer.render(&painter);
    painter.end();
    EXPECT_GT(gui_test::dark_pixels_in(picture, picture.rect()), 100) << name << " draws its strokes";
  }
  const struct {
    const char* path;
    int size;
  } pictures[] = {{":/icons/kolvo-256.png", 256},  {":/icons/quorvane-16.png", 16}, {":/icons/quorvane-24.png", 24},
                  {":/icons/quorvane-32.png", 32}, {":/icons/quorvane-48.png", 48}, {":/icons/quorvane-64.png", 64}};
  for (const auto& p : pictures) {
    const QImage picture(QString::fromLatin1(p.path));
    ASSERT_FALSE(picture.isNull()) << p.path;
    EXPECT_EQ(picture.size(), QSize(p.size, p.size)) << p.path;
    EXPECT_TRUE(gui_test::not_blank(picture)) << p.path;
  }
  // A name that is not embedded is reported as missing, so the lookup does tell the two cases
  // apart.
  EXPECT_FALSE(QFile::exists(":/icons/nothing.svg"));
}

}  // namespace icons_test
}  // namespace kolvo::ui::widgets
