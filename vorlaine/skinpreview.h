#pragma once

#include <QHash>
#include <QImage>
#include <QSet>
#include <QWidget>

// Above the skin chooser's list: the highlighted skin's background picture,
// large enough to judge a lock screen by, with its Name and Author. Pictures
// are decoded on a worker thread at the size shown, each at most once while
// the chooser is open, so that moving the highlight never waits for one; a
// skin without a readable picture shows a plain box that says so.
class SkinPreview : public QWidget {
    Q_OBJECT
public:
    // The picture's box; the widget adds the two text lines below it.
    static constexpr int PictureWidth = 160;
    static constexpr int PictureHeight = 120;

    explicit SkinPreview(QWidget *parent = nullptr);
    ~SkinPreview() override;

    void setNoPictureText(const QString &text);
    // Shows the skin of this package folder (ending in "/"); an empty
    // folder shows nothing.
    void showSkin(const QString &packageFolder, const QString &name, const QString &author);

    // For the test suites.
    QString shownFolder() const { return m_folder; }
    // Whether the shown skin's picture has been decoded (or found unreadable).
    bool isPictureReady() const { return m_ready.contains(m_folder); }
    QImage shownPicture() const { return m_ready.value(m_folder); }
    int decodeCount() const { return m_requested.size(); }

    QSize sizeHint() const override;

    // Reads a picture at no more than the box's size; a null image when the
    // file is no regular file or can't be read as a picture. Thread-safe.
    static QImage decode(const QString &path, const QSize &box);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pictureDecoded(const QString &folder, const QImage &image);

    QString m_folder;
    QString m_name;
    QString m_author;
    QString m_noPicture;
    QHash<QString, QImage> m_ready;
    QSet<QString> m_requested;
};
