#include "skinpreview.h"

#include "atomicfile.h"
#include "handsetlook.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <memory>

using namespace Handset;

namespace {

// A background is a screen's picture: a file larger than this is no skin's.
constexpr qint64 MaxPictureFileSize = 32 * 1024 * 1024;
// Some formats decode whole before they scale: a picture whose whole image
// would take more than this (in MiB, at four bytes a pixel) is not decoded
// at all. A screen's picture, even a photo, stays far below it.
constexpr int DecodeLimitMiB = 64;
constexpr int Margin = 4;

}

SkinPreview::SkinPreview(QWidget *parent)
    : QWidget(parent)
    , m_noPicture(QStringLiteral("No picture"))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

// Decodes still running finish into futures nobody watches any more.
SkinPreview::~SkinPreview() = default;

QSize SkinPreview::sizeHint() const
{
    const int lines = QFontMetrics(Look::font(12, true)).height() + QFontMetrics(Look::smallFont()).height();
    return QSize(Look::ScreenWidth, Margin + PictureHeight + Margin + lines + Margin);
}

void SkinPreview::setNoPictureText(const QString &text)
{
    m_noPicture = text;
    update();
}

QImage SkinPreview::decode(const QString &path, const QSize &box)
{
    // A FIFO would block the reader, a device never end.
    if (!isRegularFile(path, MaxPictureFileSize))
        return QImage();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(DecodeLimitMiB);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() * 4 > (qint64(DecodeLimitMiB) << 20))
        return QImage();
    reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

void SkinPreview::showSkin(const QString &packageFolder, const QString &name, const QString &author)
{
    m_folder = packageFolder;
    m_name = name;
    m_author = author;
    update();
    if (packageFolder.isEmpty() || m_requested.contains(packageFolder))
        return;
    m_requested.insert(packageFolder);

    const QString path = packageFolder + QStringLiteral("background.png");
    const QSize box(PictureWidth, PictureHeight);
    auto promise = std::make_shared<QPromise<QImage>>();
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, packageFolder] {
        pictureDecoded(packageFolder, watcher->future().resultCount() > 0 ? watcher->result() : QImage());
        watcher->deleteLater();
    });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, box] {
        promise->addResult(decode(path, box));
        promise->finish();
    });
}

void SkinPreview::pictureDecoded(const QString &folder, const QImage &image)
{
    m_ready.insert(folder, image);
    if (folder == m_folder)
        update();
}

void SkinPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Look::dialogBackground());
    const QRect box((width() - PictureWidth) / 2, Margin, PictureWidth, PictureHeight);
    const auto ready = m_ready.constFind(m_folder);
    const bool hasPicture = ready != m_ready.constEnd() && !ready->isNull();
    if (hasPicture) {
        const QImage &image = *ready;
        const QPoint at(box.x() + (box.width() - image.width()) / 2, box.y() + (box.height() - image.height()) / 2);
        p.fillRect(box, Look::screenBehindDialog());
        p.drawImage(at, image);
    } else {
        p.fillRect(box, Look::listBackground());
        p.setPen(Look::separator());
        p.drawRect(box.adjusted(0, 0, -1, -1));
        // Said only once it is known; while the picture decodes the box stays plain.
        if (ready != m_ready.constEnd() && !m_folder.isEmpty()) {
            p.setPen(Look::disabledText());
            p.setFont(Look::smallFont());
            Look::drawTextLine(&p, box, Qt::AlignCenter, m_noPicture);
        }
    }

    const QFont nameFont = Look::font(12, true);
    const int nameHeight = QFontMetrics(nameFont).height();
    const QRect nameRect(Margin, box.bottom() + 1 + Margin, width() - 2 * Margin, nameHeight);
    p.setFont(nameFont);
    p.setPen(Look::listText());
    Look::drawTextLine(&p, nameRect, Qt::AlignHCenter | Qt::AlignVCenter, m_name);
    const QFont authorFont = Look::smallFont();
    p.setFont(authorFont);
    p.setPen(Look::valueText());
    Look::drawTextLine(&p, QRect(Margin, nameRect.bottom() + 1, nameRect.width(), QFontMetrics(authorFont).height()),
                       Qt::AlignHCenter | Qt::AlignVCenter, m_author);
}
