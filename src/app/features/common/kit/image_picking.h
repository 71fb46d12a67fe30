#pragma once
// Where a photo comes from and the picks every photo form starts with: one image or
// several from the file chooser. This desktop takes no photos in the program: the source
// is always the gallery and the in-app capture answers nothing.
#include <QByteArray>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QImage;
class QWidget;

namespace qirvane {

class AppDb;

enum class ImageSource { camera, gallery };

// The source of the next photo: the gallery, at once, with no sheet shown.
QCoro::Task<std::optional<ImageSource>> chooseImageSource(QWidget* context);
// A photo taken with the program's own camera view: none here (the in-app-capture flag
// is cleared).
QCoro::Task<std::optional<QByteArray>> captureInAppPhoto(QWidget* context);

struct PickedImage {
  QString path;      // empty for a photo taken with the camera
  QByteArray bytes;  // no wider than kPickedImageMaxWidth
};
constexpr int kPickedImageMaxWidth = 1600;
constexpr int kPickedImageQuality = 85;

// A picture's bytes as the picker hands them on: a wider one scaled to 1600 px and saved
// as a JPEG of quality 85 (a PNG when it has transparency), upright by its orientation
// tag and without its metadata; a narrower one as it is. None when it is no picture.
std::optional<QByteArray> pickedImageBytes(const QByteArray& raw);
// A decoded picture (a camera frame) encoded the same way: at most 1600 px wide, a JPEG
// of quality 85 or a PNG when it has transparency. None for a null image.
std::optional<QByteArray> encodePickedImage(QImage image);

// The photo being taken, for a form that could bring it back after the program was
// killed mid-capture. The capture view here never outlives the program, so nothing is
// ever recorded: `mark` answers false, `claim` none.
struct CaptureNote {
  AppDb* db = nullptr;
  QString businessId;
  QString kind;
  QString tag;
};

class LostCapture {
 public:
  static bool mark(AppDb* db, const QString& businessId, const QString& kind, const QString& tag);
  // Deletes the setting "pending_capture".
  static void clear(AppDb& db);
  // One shared run at a time; there is nothing to bring back, so it completes at once.
  static QCoro::Task<> recover();
  static std::optional<QString> claim();
};

// Whether the last photo handed on was taken with the program's own camera view (a
// caller offers the editor a retake only then). Both picks clear it; nothing in this
// program sets it (the setter is for tests of the rule).
bool lastPhotoWasInAppCapture();
void setLastPhotoWasInAppCapture(bool inApp);

// One image of the source: the file chooser (whose window the title names) for the
// gallery, the in-app capture for the camera. None when the user cancels or the file is
// no picture; a chooser's error reaches the caller.
QCoro::Task<std::optional<PickedImage>> pickOneImage(ImageSource source, QWidget* context, QString title = {},
                                                     CaptureNote capture = {});

// Several images from one chooser, each handed on as pickOneImage hands on one (files
// that are no picture left out). A limit of 2 or more keeps at most that many of the
// chosen files; a smaller limit keeps them all. Empty when cancelled.
QCoro::Task<QList<PickedImage>> pickManyImages(int limit, QWidget* context, QString title = {});

}  // namespace qirvane
