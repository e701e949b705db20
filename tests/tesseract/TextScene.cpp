/*
 * Draws text with Qt into an in-memory picture and keeps the pixel box of each drawn word, so that
 * recognition results can be scored against known positions. draw() paints a line and appends its
 * words to words_, image() copies the pixels out, and score() pairs recognised words with the kept
 * boxes by position before comparing their text. fill() paints pixels but leaves words_ alone, so
 * a background has to be filled before the text that stands on it.
 */
#include "tests/tesseract/TextScene.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdlib>
#include <map>
#include <mutex>

namespace tarvolen::testing {

namespace {

void ensureApplication() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Has to be set before the application is constructed, which is when Qt loads its platform
    // plugin. The last argument 0 leaves a value already in the environment in place.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt keeps references to argc and argv, so they have to live as long as the application, which
    // is never deleted.
    static int argc = 1;
    static char name[] = "textscene";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
  });
}

QFont font(const std::string& file, int pixelSize) {
  ensureApplication();
  // One family name per file, so each file is registered with Qt once. A file that fails to load
  // gets a null name, which is kept too; Qt then substitutes another font.
  static std::map<std::string, QString> families;
  auto it = families.find(file);
  if (it == families.end()) {
    int id = QFontDatabase::addApplicationFont(
        QString::fromStdString("/usr/share/fonts/truetype/" + file));
    QString family = id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
    it = families.emplace(file, family).first;
  }
  QFont f(it->second);
  f.setPixelSize(pixelSize);
  return f;
}

QColor qcolour(Colour c) { return QColor(c.red, c.green, c.blue); }

std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (c == ' ') {
      if (!current.empty()) words.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

}  // namespace

// Defined here so that the header needs no Qt. The destructor and the moves are defaulted in this
// file because unique_ptr needs the complete type.
struct TextScene::Painting {
  QImage image;
};

TextScene::TextScene(int width, int height, Colour background)
    : painting_(std::make_unique<Painting>()) {
  ensureApplication();
  painting_->image = QImage(width, height, QImage::Format_RGBA8888);
  painting_->image.fill(qcolour(background));
}

TextScene::~TextScene() = default;
TextScene::TextScene(TextScene&&) noexcept = default;
TextScene& TextScene::operator=(TextScene&&) noexcept = default;

std::vector<std::string> TextScene::fontFiles() {
  return {"dejavu/DejaVuSans.ttf", "liberation/LiberationSans-Regular.ttf",
          "liberation/LiberationSerif-Regular.ttf", "dejavu/DejaVuSans-Bold.ttf"};
}

void TextScene::fill(const Rect& area, Colour colour) {
  QPainter p(&painting_->image);
  p.fillRect(QRectF(area.origin.x, area.origin.y, area.size.width, area.size.height),
             qcolour(colour));
}

double TextScene::lineHeight(const std::string& fontFile, int pixelSize) {
  return QFontMetricsF(font(fontFile, pixelSize)).height();
}

double TextScene::draw(double x, double y, const std::string& text, const std::string& fontFile,
                       int pixelSize, Colour colour) {
  QFont f = font(fontFile, pixelSize);
  QFontMetricsF metrics(f);
  QPainter p(&painting_->image);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(f);
  p.setPen(qcolour(colour));
  QString all = QString::fromStdString(text);
  // drawText takes the baseline, so the ascent is added to put the top of the line at y.
  p.drawText(QPointF(x, y + metrics.ascent()), all);

  // Advances along the whole line, so that kerning between words is what was drawn.
  double height = metrics.height();
  // Searching on from the end of the last word gives a repeated word its own place: in "a a" the
  // second search starts at 1 and finds 2.
  std::size_t offset = 0;
  QString drawn;
  for (const auto& word : splitWords(text)) {
    auto at = text.find(word, offset);
    drawn = QString::fromStdString(text.substr(0, at));
    QString w = QString::fromStdString(word);
    SceneWord sceneWord{word, Rect(), {}};
    // Steps over UTF-16 units, so "İ", two bytes in UTF-8, gets one box. Each box ends where the
    // next begins.
    for (int i = 0; i < w.size(); ++i) {
      double x0 = x + metrics.horizontalAdvance(drawn + w.left(i));
      double x1 = x + metrics.horizontalAdvance(drawn + w.left(i + 1));
      sceneWord.characters.push_back(Rect(x0, y, x1 - x0, height));
    }
    double left = x + metrics.horizontalAdvance(drawn);
    double right = x + metrics.horizontalAdvance(drawn + w);
    sceneWord.box = Rect(left, y, right - left, height);
    words_.push_back(std::move(sceneWord));
    offset = at + word.size();
  }
  return metrics.horizontalAdvance(all);
}

Image TextScene::image() const {
  const QImage& q = painting_->image;
  Image image;
  image.width = q.width();
  image.height = q.height();
  image.format = Image::Format::rgba8;
  image.bytesPerRow = static_cast<std::size_t>(q.bytesPerLine());
  image.pixels.assign(q.constBits(), q.constBits() + q.sizeInBytes());
  return image;
}

SceneScore TextScene::score(const std::vector<std::shared_ptr<const TextCandidate>>& lines) const {
  struct Read {
    std::string text;
    Rect box;
  };
  double w = painting_->image.width(), h = painting_->image.height();
  std::vector<Read> read;
  for (const auto& line : lines) {
    const std::string& s = line->string();
    std::size_t start = 0;
    // For "ab c" the ranges are 0-2 and 3-4, then start becomes 5 and the loop ends. Doubled
    // spaces give an empty range, which is skipped.
    while (start <= s.size()) {
      std::size_t end = s.find(' ', start);
      if (end == std::string::npos) end = s.size();
      if (end > start) {
        // Normalised boxes have y running up, so the top comes from maxY: 0.9 in a picture 600
        // high gives pixel row 60. A word without a box is dropped and cannot count as found.
        if (auto b = line->boundingBox(TextRange{start, end}))
          read.push_back(Read{s.substr(start, end - start), Rect(b->minX() * w, (1 - b->maxY()) * h,
                                                                 b->width() * w, b->height() * h)});
      }
      start = end + 1;
    }
  }
  SceneScore score;
  for (const auto& word : words_) {
    ++score.words;
    const Read* best = nullptr;
    int on = 0;
    for (const auto& r : read) {
      // The centre of the read box decides, with two pixels of slack around the drawn word, so the
      // two boxes need not agree in size.
      if (!word.box.insetBy(-2, -2).contains(r.box.center())) continue;
      ++on;
      // The first hit is kept unless a later one reads exactly. With "Ope" and "Open" on a drawn
      // "Open", the word counts as found, exact and repeated.
      if (!best || r.text == word.text) best = &r;
    }
    if (on > 1) ++score.repeated;
    if (best) ++score.found;
    bool turkish = false;
    for (const char* letter : {"ç", "ğ", "ı", "ö", "ş", "ü", "Ç", "Ğ", "İ", "Ö", "Ş", "Ü"})
      turkish = turkish || word.text.find(letter) != std::string::npos;
    if (turkish) ++score.turkish;
    if (best && best->text == word.text) {
      ++score.exact;
      if (turkish) ++score.turkishExact;
    } else {
      // Takes misread and unseen words alike, so words equals exact plus the number of misses.
      score.misses.push_back(word.text + " → " + (best ? best->text : std::string("(nothing)")));
    }
  }
  return score;
}

TextScene TextScene::denseScreen(int width, int height) {
  static const std::vector<std::string> vocabulary{
      "İstanbul", "Işık",      "Çağrı",    "Şişli",    "Ödeme",    "Güncelle", "Ayarlar",  "Dosya",
      "Düzen",    "Görünüm",   "Yardım",   "Kaydet",   "İptal",    "Tamam",    "Belge",    "Sayfa",
      "Arama",    "Bağlantı",  "Öneriler", "Klasör",   "Pencere",  "İleti",    "Gönder",   "Yazdır",
      "window",   "settings",  "network",  "display",  "account",  "message",  "folder",   "search",
      "update",   "privacy",   "keyboard", "sound",    "battery",  "general",  "Ümraniye", "Ankara",
      "İzmir",    "Eskişehir", "Ağustos",  "Çarşamba", "Perşembe", "Istanbul", "Open",     "Close"};
  // The seed is fixed and each call moves it on, so one call more or fewer changes the words that
  // follow. The shift drops the low bits, which repeat quickly in a generator modulo 2^32.
  std::uint32_t seed = 12345;
  auto random = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  auto phrase = [&](int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
      s += (i ? " " : "") + vocabulary[random(static_cast<std::uint32_t>(vocabulary.size()))];
    return s;
  };
  const auto fonts = fontFiles();
  const Colour paper{246, 246, 246}, ink{28, 28, 30}, grey{90, 90, 96}, dark{40, 42, 48},
      light{232, 232, 236}, button{220, 224, 232};

  TextScene scene(width, height, paper);
  // Menu bar.
  scene.fill(Rect(0, 0, width, 28), Colour{236, 236, 238});
  double x = 12;
  for (int i = 0; i < 9 && x < width - 150; ++i)
    x += scene.draw(x, 6, phrase(1), fonts[0], 13, ink) + 22;

  // Sidebar list.
  scene.fill(Rect(0, 28, 240, height - 28), Colour{232, 234, 238});
  for (double y = 44; y < height - 24; y += 24)
    scene.draw(16, y, phrase(1 + static_cast<int>(random(2))), fonts[1],
               12 + static_cast<int>(random(3)), grey);

  // Paragraphs in the main area.
  double right = width * 0.62;
  double y = 48;
  // Fonts cycle through the first three files; body text is 11 to 16 pixels and the bold heading
  // two more. Stopping 110 pixels above the bottom leaves room for the buttons.
  for (int block = 0; y < height - 110; ++block) {
    int size = 11 + static_cast<int>(random(6));
    const auto& f = fonts[static_cast<std::size_t>(block) % 3];
    double lh = lineHeight(f, size) + 4;
    scene.draw(264, y, phrase(3), fonts[3], size + 2, ink);
    y += lineHeight(fonts[3], size + 2) + 6;
    for (int l = 0; l < 4 && y < height - 110; ++l, y += lh) {
      std::string line;
      double used = 0;
      // Words until the column is full.
      while (true) {
        std::string next = phrase(1);
        std::string candidate = line.empty() ? next : line + " " + next;
        QFontMetricsF m(font(f, size));
        used = m.horizontalAdvance(QString::fromStdString(candidate));
        // With a width of 1000, right is 620 and a line may be 340 pixels wide. The word that
        // overflows is dropped, not carried to the next line.
        if (264 + used > right - 16) break;
        line = candidate;
      }
      scene.draw(264, y, line, f, size, ink);
    }
    y += 12;
  }

  // Buttons along the bottom.
  double bx = 264;
  for (int i = 0; i < 6; ++i) {
    std::string label = phrase(1);
    QFontMetricsF m(font(fonts[0], 13));
    double w = m.horizontalAdvance(QString::fromStdString(label)) + 28;
    // w includes 14 pixels of padding on both sides of the label. The first button that would pass
    // the column ends the row.
    if (bx + w > right) break;
    scene.fill(Rect(bx, height - 64, w, 30), button);
    scene.draw(bx + 14, height - 64 + (30 - m.height()) / 2, label, fonts[0], 13, ink);
    bx += w + 14;
  }

  // A dark window on the right, light text on dark.
  scene.fill(Rect(right + 20, 60, width - right - 40, height - 120), dark);
  for (double wy = 80; wy < height - 90; wy += 26)
    scene.draw(right + 40, wy, phrase(2 + static_cast<int>(random(2))),
               fonts[static_cast<std::size_t>(wy) % 2], 12 + static_cast<int>(random(4)), light);
  return scene;
}

}  // namespace tarvolen::testing
