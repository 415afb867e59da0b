// Draws every picture the program shows (idle picture, About logo, tab and log icons, button
// glyphs, window icon) and writes them into the folder given on the command line.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

const QString kProductName = QStringLiteral("Qelvane迎客器");
const QString kFontFamily = QStringLiteral("WenQuanYi Micro Hei");

// The palette shared by all pictures: a warm welcome red and a deep slate.
const QColor kRed(0xd8, 0x3a, 0x2e);
const QColor kOrange(0xf2, 0x8c, 0x28);
const QColor kSlate(0x2c, 0x3e, 0x50);
const QColor kBlue(0x1f, 0x6f, 0xc5);
const QColor kGreen(0x2e, 0x9e, 0x4f);

// The logo is blitted with its top-left pixel's colour as the transparent colour.
const QColor kLogoKey(0xd4, 0xd0, 0xc8);

QFont font(int pixelSize, bool bold = false)
{
    QFont f(kFontFamily);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage transparentImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void beginSmooth(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// A shop doorway with a speech bubble: the product's mark, used by the window icon and the
// pictures. Drawn in a 64 × 64 box.
void drawDoorMark(QPainter &p)
{
    QLinearGradient frame(0, 16, 0, 62);
    frame.setColorAt(0, kRed.lighter(115));
    frame.setColorAt(1, kRed.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    QPainterPath arch;
    arch.moveTo(6, 62);
    arch.lineTo(6, 30);
    arch.arcTo(QRectF(6, 12, 40, 36), 180, -180);
    arch.lineTo(46, 62);
    arch.closeSubpath();
    p.drawPath(arch);

    QPainterPath opening;
    opening.moveTo(14, 62);
    opening.lineTo(14, 32);
    opening.arcTo(QRectF(14, 20, 24, 24), 180, -180);
    opening.lineTo(38, 62);
    opening.closeSubpath();
    QLinearGradient light(0, 20, 0, 62);
    light.setColorAt(0, QColor(0xff, 0xf3, 0xd6));
    light.setColorAt(1, QColor(0xff, 0xd8, 0x8a));
    p.setBrush(light);
    p.drawPath(opening);

    p.setBrush(kSlate);
    p.drawRect(QRectF(2, 60, 48, 4));

    // The greeting bubble, overlapping the top-right of the door.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(30, 2, 32, 24), 9, 9);
    QPainterPath tail;
    tail.moveTo(36, 22);
    tail.lineTo(31, 32);
    tail.lineTo(45, 24);
    tail.closeSubpath();
    bubble = bubble.united(tail);
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(kOrange);
    p.drawPath(bubble);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(38.5 + i * 7.5, 14), 2.6, 2.6);
}

QImage drawAppIcon(int size)
{
    QImage image = transparentImage(size);
    QPainter p(&image);
    beginSmooth(p);
    p.scale(size / 64.0, size / 64.0);
    drawDoorMark(p);
    return image;
}

// A stylised camera lens on a calm slate background, with the product name.
QImage drawIdle()
{
    QImage image(297, 217, QImage::Format_RGB32);
    QPainter p(&image);
    beginSmooth(p);
    QLinearGradient sky(0, 0, 0, 217);
    sky.setColorAt(0, QColor(0x34, 0x49, 0x5e));
    sky.setColorAt(1, QColor(0x1c, 0x28, 0x35));
    p.fillRect(image.rect(), sky);

    const QPointF centre(148.5, 84);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 14));
    p.drawEllipse(centre, 72, 72);
    p.setBrush(QColor(255, 255, 255, 22));
    p.drawEllipse(centre, 56, 56);

    QRadialGradient barrel(centre, 44);
    barrel.setColorAt(0, QColor(0x50, 0x5a, 0x66));
    barrel.setColorAt(1, QColor(0x22, 0x28, 0x30));
    p.setBrush(barrel);
    p.setPen(QPen(QColor(0xc8, 0xd0, 0xd8), 3));
    p.drawEllipse(centre, 44, 44);

    QRadialGradient glass(centre + QPointF(-8, -8), 34);
    glass.setColorAt(0, QColor(0x4f, 0x8f, 0xd8));
    glass.setColorAt(0.6, QColor(0x1b, 0x3f, 0x78));
    glass.setColorAt(1, QColor(0x0b, 0x16, 0x2a));
    p.setPen(QPen(QColor(0x10, 0x14, 0x18), 2));
    p.setBrush(glass);
    p.drawEllipse(centre, 30, 30);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x06, 0x0a, 0x12));
    p.drawEllipse(centre, 11, 11);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(centre + QPointF(-12, -12), 6, 4.5);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(centre + QPointF(10, 11), 3, 3);

    // The "not recording" dot: the camera is at rest.
    p.setBrush(QColor(0x9a, 0xa4, 0xae));
    p.drawEllipse(QPointF(centre.x() + 38, centre.y() - 36), 5, 5);

    p.setPen(Qt::white);
    p.setFont(font(22, true));
    p.drawText(QRectF(0, 160, 297, 28), Qt::AlignCenter, kProductName);
    p.setPen(QColor(0xa8, 0xb4, 0xc0));
    p.setFont(font(12));
    p.drawText(QRectF(0, 188, 297, 18), Qt::AlignCenter, QStringLiteral("摄像头未开启 · 有客到，笑相迎"));
    return image;
}

// The About logo: a card on a key-coloured background, with the product's name and mark.
// The window paints the texts over it in the language in use: the guide link (y 48-65),
// the motto (176-217), the mail button (72, 224, 177 x 41) when a mail address is set,
// the version (276-292) and the documentation's path (312-329).
QImage drawLogo()
{
    QImage image(253, 334, QImage::Format_RGB32);
    image.fill(kLogoKey);
    QPainter p(&image);
    beginSmooth(p);

    QPainterPath card;
    card.addRoundedRect(QRectF(0.5, 0.5, 252, 333), 14, 14);
    p.setPen(QPen(QColor(0xb8, 0xb0, 0xa4), 1));
    p.setBrush(QColor(0xfd, 0xfb, 0xf7));
    p.drawPath(card);

    QPainterPath band;
    band.addRect(QRectF(0, 0, 253, 44));
    QLinearGradient bandFill(0, 0, 253, 0);
    bandFill.setColorAt(0, kRed);
    bandFill.setColorAt(1, kOrange);
    p.setPen(Qt::NoPen);
    p.setBrush(bandFill);
    p.drawPath(card.intersected(band));

    p.setPen(Qt::white);
    p.setFont(font(24, true));
    p.drawText(QRectF(0, 6, 253, 34), Qt::AlignCenter, kProductName);

    p.save();
    p.translate(126.5 - 48, 76);
    p.scale(1.5, 1.5);
    drawDoorMark(p);
    p.restore();

    p.setPen(QColor(0xe0, 0xd8, 0xcc));
    p.drawLine(QPointF(24, 302.5), QPointF(229, 302.5));
    p.end();

    // Inside the card no pixel may carry the key colour, or it would turn transparent.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == kLogoKey && card.contains(QPointF(x + 0.5, y + 0.5)))
                image.setPixelColor(x, y, kLogoKey.lighter(101));
    return image.convertToFormat(QImage::Format_RGB888);
}

void drawLightning(QPainter &p)
{
    QPainterPath bolt;
    bolt.moveTo(8.5, 0.5);
    bolt.lineTo(2.5, 8);
    bolt.lineTo(6.5, 8);
    bolt.lineTo(5, 13.5);
    bolt.lineTo(11.5, 5.5);
    bolt.lineTo(7.5, 5.5);
    bolt.closeSubpath();
    p.setPen(QPen(QColor(0xb0, 0x6a, 0x00), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xff, 0xc4, 0x20));
    p.drawPath(bolt);
}

void drawClock(QPainter &p)
{
    p.setPen(QPen(kSlate, 1.4));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(7, 7), 5.8, 5.8);
    p.setPen(QPen(kRed, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 7), QPointF(7, 3.2));
    p.drawLine(QPointF(7, 7), QPointF(9.8, 8.6));
}

void drawMagnifier(QPainter &p)
{
    p.setPen(QPen(QColor(0x80, 0x88, 0x90), 0.8));
    for (double v = 1.5; v < 14; v += 4) {
        p.drawLine(QPointF(v, 0.5), QPointF(v, 13.5));
        p.drawLine(QPointF(0.5, v), QPointF(13.5, v));
    }
    p.setPen(QPen(kSlate, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.5, 8.5), QPointF(12.5, 12.5));
    p.setPen(QPen(kBlue, 1.6));
    p.setBrush(QColor(0xd8, 0xea, 0xff, 230));
    p.drawEllipse(QPointF(5.8, 5.8), 3.9, 3.9);
}

void drawBell(QPainter &p, const QColor &fill)
{
    QPainterPath bell;
    bell.moveTo(1.5, 10.5);
    bell.cubicTo(3.2, 9, 2.6, 7, 3, 5.2);
    bell.cubicTo(3.4, 2.8, 5, 1.8, 7, 1.8);
    bell.cubicTo(9, 1.8, 10.6, 2.8, 11, 5.2);
    bell.cubicTo(11.4, 7, 10.8, 9, 12.5, 10.5);
    bell.closeSubpath();
    p.setPen(QPen(fill.darker(150), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(bell);
    p.setPen(Qt::NoPen);
    p.setBrush(fill.darker(150));
    p.drawEllipse(QPointF(7, 12), 1.6, 1.6);
    p.drawEllipse(QPointF(7, 1.2), 0.9, 0.9);
}

void drawBarChart(QPainter &p)
{
    const QColor bars[] = {kBlue, kGreen, kOrange};
    const int heights[] = {5, 10, 7};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(bars[i]);
        p.drawRect(QRect(2 + i * 4, 12 - heights[i], 3, heights[i]));
    }
    p.setPen(QPen(kSlate, 1));
    p.drawLine(QPointF(0.5, 12.5), QPointF(13.5, 12.5));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, 12.5));
}

void drawInfo(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(7, 7), 6.5, 6.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(7, 3.9), 1.25, 1.25);
    p.drawRoundedRect(QRectF(5.9, 6, 2.2, 5.4), 0.6, 0.6);
}

// A door inside a dashed frame: the detection zone drawn round the door.
void drawZone(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8a, 0x5a, 0x36));
    p.drawRect(QRectF(4.5, 3.5, 5, 8));
    p.setBrush(QColor(0xf2, 0xc4, 0x40));
    p.drawEllipse(QPointF(8.2, 7.8), 0.7, 0.7);
    QPen frame(kRed, 1.2, Qt::CustomDashLine);
    frame.setDashPattern({2, 1.5});
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 11, 11));
}

QImage drawTabIcon(int index)
{
    QImage image = transparentImage(14);
    QPainter p(&image);
    beginSmooth(p);
    switch (index) {
    case 0: drawLightning(p); break;
    case 1: drawClock(p); break;
    case 2: drawMagnifier(p); break;
    case 3: drawBell(p, QColor(0xf2, 0xb0, 0x22)); break;
    case 4: drawBarChart(p); break;
    case 6: drawZone(p); break;
    default: drawInfo(p); break;
    }
    return image;
}

// A red warning dot with an exclamation mark: an alarm entry of the event log.
QImage drawAlarm()
{
    QImage image = transparentImage(12);
    QPainter p(&image);
    beginSmooth(p);
    QRadialGradient dot(QPointF(4.5, 4), 7);
    dot.setColorAt(0, QColor(0xff, 0x7a, 0x4a));
    dot.setColorAt(1, QColor(0xc8, 0x20, 0x14));
    p.setPen(QPen(QColor(0x90, 0x14, 0x0c), 0.8));
    p.setBrush(dot);
    p.drawEllipse(QPointF(6, 6), 5.4, 5.4);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5.1, 2.3, 1.8, 4.6), 0.6, 0.6);
    p.drawEllipse(QPointF(6, 8.9), 1.0, 1.0);
    return image;
}

QImage drawPlay()
{
    QImage image = transparentImage(16);
    QPainter p(&image);
    beginSmooth(p);
    QPainterPath triangle;
    triangle.moveTo(4.5, 2.5);
    triangle.lineTo(13.5, 8);
    triangle.lineTo(4.5, 13.5);
    triangle.closeSubpath();
    p.setPen(QPen(kGreen.darker(130), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kGreen);
    p.drawPath(triangle);
    return image;
}

QImage drawStop()
{
    QImage image = transparentImage(16);
    QPainter p(&image);
    beginSmooth(p);
    p.setPen(QPen(kRed.darker(130), 1));
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: draw-images <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << '\n';
        return 1;
    }

    const std::pair<QString, std::function<QImage()>> images[] = {
        {"idle.jpg", drawIdle},
        {"logo.bmp", drawLogo},
        {"tab0.png", [] { return drawTabIcon(0); }},
        {"tab1.png", [] { return drawTabIcon(1); }},
        {"tab2.png", [] { return drawTabIcon(2); }},
        {"tab3.png", [] { return drawTabIcon(3); }},
        {"tab4.png", [] { return drawTabIcon(4); }},
        {"tab5.png", [] { return drawTabIcon(5); }},
        {"tab6.png", [] { return drawTabIcon(6); }},
        {"alarm.png", drawAlarm},
        {"play.png", drawPlay},
        {"stop.png", drawStop},
        {"qelvane.png", [] { return drawAppIcon(64); }},
        {"qelvane-32.png", [] { return drawAppIcon(32); }},
    };
    for (const auto &[name, draw] : images) {
        const QString path = out.filePath(name);
        const int quality = name.endsWith(".jpg") ? 95 : -1;
        if (!draw().save(path, nullptr, quality)) {
            err << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
