#include "backends/linux/TesseractRecognizer.h"

#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <thread>
#include <utility>

#include "runtime/ThreadRuntime.h"

namespace tarvolen::linux_backend {

namespace {

// One recognised symbol: its bytes in the line's text and its ink box in pixels of the given image.
struct Symbol {
  std::size_t begin = 0;
  std::size_t end = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
};

class TesseractCandidate final : public TextCandidate {
 public:
  TesseractCandidate(std::string text, std::vector<Symbol> symbols, double lineTop,
                     double lineBottom, double imageWidth, double imageHeight, bool isCut)
      : text_(std::move(text)),
        symbols_(std::move(symbols)),
        lineTop_(lineTop),
        lineBottom_(lineBottom),
        imageWidth_(imageWidth),
        imageHeight_(imageHeight),
        isCut_(isCut) {}

  const std::string& string() const override { return text_; }

  // The line's ink in pixels of the image: from its first symbol's left to its last's right.
  double left() const { return symbols_.empty() ? 0 : symbols_.front().left; }
  double right() const { return symbols_.empty() ? 0 : symbols_.back().right; }
  double top() const { return lineTop_; }
  double bottom() const { return lineBottom_; }
  // Whether the line reaches the edge of the rows read (not the image's): it may be cut there.
  bool isCut() const { return isCut_; }

  std::optional<Rect> boundingBox(TextRange range) const override {
    if (range.begin >= range.end || range.end > text_.size()) return std::nullopt;
    bool found = false;
    double left = 0, right = 0;
    // Boxes hug the ink; the line's height keeps a hit as tall as its neighbours. A symbol's box
    // can run on to the band's edge, so the line alone sets the height.
    const double top = lineTop_, bottom = lineBottom_;
    for (const auto& s : symbols_) {
      if (s.end <= range.begin || s.begin >= range.end) continue;
      left = found ? std::min(left, s.left) : s.left;
      right = found ? std::max(right, s.right) : s.right;
      found = true;
    }
    if (!found) return std::nullopt;
    return Rect(left / imageWidth_, 1 - bottom / imageHeight_, (right - left) / imageWidth_,
                (bottom - top) / imageHeight_);
  }

 private:
  std::string text_;
  std::vector<Symbol> symbols_;
  double lineTop_, lineBottom_;
  double imageWidth_, imageHeight_;
  bool isCut_;
};

struct Gray {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

Gray toGray(const Image& image) {
  Gray gray{image.width, image.height, {}};
  gray.pixels.resize(static_cast<std::size_t>(image.width) *
                     static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.bytesPerRow;
    std::uint8_t* out = gray.pixels.data() + static_cast<std::size_t>(y) * image.width;
    if (image.format == Image::Format::gray8) {
      std::copy(row, row + image.width, out);
      continue;
    }
    for (int x = 0; x < image.width; ++x)
      out[x] = Image::luma(row + static_cast<std::size_t>(x) * 4);
  }
  return gray;
}

// Bilinear enlargement (or reduction) to ⌊size × scale⌋.
Gray scaled(const Gray& source, double scale) {
  if (scale == 1) return source;
  Gray out;
  out.width = std::max(1, static_cast<int>(source.width * scale));
  out.height = std::max(1, static_cast<int>(source.height * scale));
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  // Source positions of each column in 16.16 fixed point, sampled at pixel centres.
  std::vector<int> x0(static_cast<std::size_t>(out.width)), fx(static_cast<std::size_t>(out.width));
  for (int x = 0; x < out.width; ++x) {
    double sx = std::clamp((x + 0.5) / scale - 0.5, 0.0, source.width - 1.0);
    x0[static_cast<std::size_t>(x)] = std::min(static_cast<int>(sx), source.width - 1);
    fx[static_cast<std::size_t>(x)] =
        static_cast<int>((sx - x0[static_cast<std::size_t>(x)]) * 256);
  }
  for (int y = 0; y < out.height; ++y) {
    double sy = std::clamp((y + 0.5) / scale - 0.5, 0.0, source.height - 1.0);
    int y0 = std::min(static_cast<int>(sy), source.height - 1);
    int y1 = std::min(y0 + 1, source.height - 1);
    int fy = static_cast<int>((sy - y0) * 256);
    const std::uint8_t* r0 = source.pixels.data() + static_cast<std::size_t>(y0) * source.width;
    const std::uint8_t* r1 = source.pixels.data() + static_cast<std::size_t>(y1) * source.width;
    std::uint8_t* o = out.pixels.data() + static_cast<std::size_t>(y) * out.width;
    for (int x = 0; x < out.width; ++x) {
      int a = x0[static_cast<std::size_t>(x)];
      int b = std::min(a + 1, source.width - 1);
      int f = fx[static_cast<std::size_t>(x)];
      int top = r0[a] * (256 - f) + r0[b] * f;
      int bottom = r1[a] * (256 - f) + r1[b] * f;
      o[x] = static_cast<std::uint8_t>((top * (256 - fy) + bottom * fy + (1 << 15)) >> 16);
    }
  }
  return out;
}

struct Band {
  int top = 0, bottom = 0;        // rows handed to the recogniser, in the given image
  int ownTop = 0, ownBottom = 0;  // lines centred here belong to this band
};

std::vector<Band> planBands(int height, int wanted, int overlap, int minimumHeight) {
  // A band shorter than twice its overlap would mostly recognise its neighbours' rows.
  int count = std::max(1, std::min(wanted, height / std::max({1, 2 * overlap, minimumHeight})));
  std::vector<Band> bands;
  for (int i = 0; i < count; ++i) {
    Band b;
    b.ownTop = static_cast<int>(static_cast<std::int64_t>(height) * i / count);
    b.ownBottom = static_cast<int>(static_cast<std::int64_t>(height) * (i + 1) / count);
    b.top = i == 0 ? 0 : std::max(0, b.ownTop - overlap);
    b.bottom = i == count - 1 ? height : std::min(height, b.ownBottom + overlap);
    bands.push_back(b);
  }
  return bands;
}

// Ink as its distance from the background, dark on white whatever the polarity. The picture is cut
// into strips 16 pixels wide, and a strip's row is background where one shade fills three quarters
// of it and goes on along the row through three strips or more and, nearly, into the row above or
// below: a window's paper, the desktop and every row of a title bar's gradient are that large, the
// bar of a bold F or T is not, nor a rule one pixel high. A pixel is measured against the nearest
// background row above and below it (its own row first) in its own strip and the two beside it,
// and keeps its distance from the nearest of those shades, so that two backgrounds meeting (a
// window on the desktop, a title bar over a window) stay background on both sides and text right
// beside such an edge keeps its contrast.
Gray inkOnPaper(const Gray& gray) {
  constexpr int strip = 16;
  constexpr int reach = 32;  // rows looked through above and below a pixel for a background row
  const int columns = (gray.width + strip - 1) / strip;
  const auto cell = [columns](int y, int s) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(s);
  };
  const std::size_t cells = cell(gray.height, 0);
  // The shade filling three quarters of each strip's row, −1 where none does.
  std::vector<std::int16_t> shade(cells, -1), background(cells, -1);
  for (int y = 0; y < gray.height; ++y) {
    const std::uint8_t* row = gray.pixels.data() + static_cast<std::size_t>(y) * gray.width;
    for (int s = 0; s < columns; ++s) {
      const int begin = s * strip, end = std::min(gray.width, begin + strip);
      // Only a majority can fill three quarters, and one pass finds the majority if there is one.
      int candidate = row[begin], votes = 0;
      for (int x = begin; x < end; ++x) {
        if (votes == 0) candidate = row[x];
        votes += row[x] == candidate ? 1 : -1;
      }
      const auto count = std::count(row + begin, row + end, static_cast<std::uint8_t>(candidate));
      if (4 * count >= 3 * (end - begin)) shade[cell(y, s)] = static_cast<std::int16_t>(candidate);
    }
  }
  // A gradient changes a little from row to row.
  const int run = std::min(3, columns);
  for (int y = 0; y < gray.height; ++y)
    for (int begin = 0, end = 0; begin < columns; begin = end) {
      end = begin + 1;
      if (shade[cell(y, begin)] < 0) continue;
      while (end < columns && shade[cell(y, end)] >= 0 &&
             std::abs(shade[cell(y, end)] - shade[cell(y, end - 1)]) <= 2)
        ++end;
      if (end - begin < run) continue;
      for (int s = begin; s < end; ++s) {
        const int own = shade[cell(y, s)];
        auto goesOn = [&](int ny) {
          return ny >= 0 && ny < gray.height && shade[cell(ny, s)] >= 0 &&
                 std::abs(shade[cell(ny, s)] - own) <= 4;
        };
        if (gray.height == 1 || goesOn(y - 1) || goesOn(y + 1))
          background[cell(y, s)] = static_cast<std::int16_t>(own);
      }
    }
  // The shade of the nearest background row within reach above (and below) each row of a strip.
  std::vector<std::int16_t> above(cells, -1), below(cells, -1);
  for (int s = 0; s < columns; ++s) {
    for (int y = 0, last = -1; y < gray.height; ++y) {
      if (background[cell(y, s)] >= 0) last = y;
      if (last >= 0 && y - last <= reach) above[cell(y, s)] = background[cell(last, s)];
    }
    for (int y = gray.height - 1, last = -1; y >= 0; --y) {
      if (background[cell(y, s)] >= 0) last = y;
      if (last >= 0 && last - y <= reach) below[cell(y, s)] = background[cell(last, s)];
    }
  }
  Gray out{gray.width, gray.height, std::vector<std::uint8_t>(gray.pixels.size())};
  for (int y = 0; y < gray.height; ++y) {
    const std::uint8_t* row = gray.pixels.data() + static_cast<std::size_t>(y) * gray.width;
    std::uint8_t* to = out.pixels.data() + static_cast<std::size_t>(y) * gray.width;
    for (int x = 0; x < gray.width; ++x) {
      const int s = x / strip, p = row[x];
      int nearest = 256;
      for (int n = std::max(0, s - 1); n <= std::min(columns - 1, s + 1); ++n)
        for (int b : {above[cell(y, n)], below[cell(y, n)]})
          if (b >= 0) nearest = std::min(nearest, std::abs(p - b));
      // No background near (a picture, say): the pixel as captured.
      to[x] = nearest > 255 ? static_cast<std::uint8_t>(p)
                            : static_cast<std::uint8_t>(255 - std::min(255, 2 * nearest));
    }
  }
  return out;
}

// Rows [top, bottom) of a gray picture.
Gray rowsOf(const Gray& gray, int top, int bottom) {
  Gray out{gray.width, bottom - top, {}};
  auto begin = gray.pixels.begin() + static_cast<std::ptrdiff_t>(top) * gray.width;
  out.pixels.assign(begin, begin + static_cast<std::ptrdiff_t>(bottom - top) * gray.width);
  return out;
}

// No text can be in rows of one colour (within a little noise); Tesseract is not asked.
bool isUniform(const Gray& gray, int top, int bottom) {
  if (bottom <= top) return true;
  auto begin = gray.pixels.begin() + static_cast<std::ptrdiff_t>(top) * gray.width;
  auto end = gray.pixels.begin() + static_cast<std::ptrdiff_t>(bottom) * gray.width;
  auto [low, high] = std::minmax_element(begin, end);
  return *high - *low <= 8;
}

// Horizontal ink transitions of a row: many where a row cuts through text, few in the gap between
// two lines.
int transitions(const Gray& gray, int row) {
  const std::uint8_t* p = gray.pixels.data() + static_cast<std::size_t>(row) * gray.width;
  int count = 0;
  for (int x = 1; x < gray.width; ++x) count += std::abs(p[x] - p[x - 1]) > 40;
  return count;
}

// The row within `reach` of `row` that cuts through the least text, nearest `row` on a tie, so that
// a band's edge does not hand the recogniser halves of letters.
int quietestRow(const Gray& gray, int row, int reach) {
  int best = row, fewest = std::numeric_limits<int>::max();
  for (int d = 0; d <= reach; ++d) {
    for (int r : {row - d, row + d}) {
      if (r <= 0 || r >= gray.height) continue;
      int t = transitions(gray, r);
      if (t < fewest) best = r, fewest = t;
    }
    if (fewest == 0) break;
  }
  return best;
}

// Whether a row holds no text: each of its ink transitions belongs to an upright line at least 13
// rows long (a window border), longer than the stroke of a descender.
bool isGap(const Gray& gray, int row) {
  constexpr int reach = 6;
  auto edgeAt = [&](int x, int y) {
    const std::uint8_t* p = gray.pixels.data() + static_cast<std::size_t>(y) * gray.width;
    return std::abs(p[x] - p[x - 1]) > 40;
  };
  for (int x = 1; x < gray.width; ++x) {
    if (!edgeAt(x, row)) continue;
    for (int y = std::max(0, row - reach); y <= std::min(gray.height - 1, row + reach); ++y)
      if (!edgeAt(x, y)) return false;
  }
  return true;
}

// Where to start (step −1) or end (step +1) reading rows owned from `edge` on: at the first row
// beyond the edge without text, so that no neighbouring line is read in vain; failing that,
// `overlap` rows beyond it, moved to the quietest row near there.
int readingEdge(const Gray& gray, int edge, int step, int overlap) {
  for (int d = 0; d <= overlap; ++d) {
    int r = edge + step * d;
    if (r <= 0) return 0;
    if (r >= gray.height) return gray.height;
    // One blank row is not yet a gap: ink below it (a cursor) would leave the line at the edge.
    const int beyond = r + step;
    if (isGap(gray, r) && beyond > 0 && beyond < gray.height && isGap(gray, beyond)) {
      // A few blank rows more: ink right at the image's edge reads worse.
      for (int more = 0; more < 6; ++more) {
        int next = r + step;
        if (next <= 0 || next >= gray.height || !isGap(gray, next)) break;
        r = next;
      }
      return step > 0 ? std::min(gray.height, r + 1) : r;
    }
  }
  int r = edge + step * overlap;
  if (r <= 0) return 0;
  if (r >= gray.height) return gray.height;
  return quietestRow(gray, r, overlap / 2);
}

// OpenMP reads OMP_THREAD_LIMIT when it is loaded, which is before any constructor of ours runs;
// the setenv covers programs that load Tesseract later, this covers the rest: with no active levels
// allowed, every parallel region inside Tesseract runs on the calling thread. Looked up at run time
// because Tesseract may be built without OpenMP.
void keepOpenMPOnThisThread() {
  using SetLevels = void (*)(int);
  static auto setLevels =
      reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
  if (setLevels) setLevels(0);
}

std::string utf8(const char* text) { return text ? std::string(text) : std::string(); }

// A line near a band edge that is taller than the overlap is read by both bands, cut in one of
// them; two lines of neighbouring bands that share their place are one, and the taller (uncut)
// reading stays.
bool areTwins(const TesseractCandidate& a, const TesseractCandidate& b) {
  double overlapX = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
  double overlapY = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
  double narrower = std::min(a.right() - a.left(), b.right() - b.left());
  double lower = std::min(a.bottom() - a.top(), b.bottom() - b.top());
  return overlapX > 0.5 * narrower && overlapY > 0.5 * lower;
}

// An uncut reading first: lines merged with what was cut at a call's edge are taller but garbled.
bool readsBetter(const TesseractCandidate& a, const TesseractCandidate& b) {
  if (a.isCut() != b.isCut()) return b.isCut();
  double ha = a.bottom() - a.top(), hb = b.bottom() - b.top();
  if (ha != hb) return ha > hb;
  return a.string().size() > b.string().size();
}

bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace

struct TesseractRecognizer::Engine {
  std::string key;
  tesseract::TessBaseAPI api;
};

TesseractRecognizer::TesseractRecognizer(TesseractOptions options) : options_(std::move(options)) {
  // One thread per recogniser: OpenMP teams inside Tesseract make a single recognition slower.
  setenv("OMP_THREAD_LIMIT", "1", 1);
  // Leptonica's warnings (such as clipping boxes at an image edge) are not ours to print either.
  setMsgSeverity(L_SEVERITY_NONE);
}

TesseractRecognizer::~TesseractRecognizer() = default;

std::string TesseractRecognizer::tesseractLanguages(const std::vector<std::string>& languages) {
  static const std::map<std::string, std::string> codes{{"tr", "tur"}, {"en", "eng"}};
  std::string result;
  for (const auto& tag : languages) {
    auto primary = tag.substr(0, tag.find_first_of("-_"));
    std::transform(primary.begin(), primary.end(), primary.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto it = codes.find(primary);
    if (it == codes.end()) continue;
    if (("+" + result + "+").find("+" + it->second + "+") != std::string::npos) continue;
    result += (result.empty() ? "" : "+") + it->second;
  }
  return result.empty() ? "eng" : result;
}

std::unique_ptr<TesseractRecognizer::Engine> TesseractRecognizer::acquire(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
      if ((*it)->key != key) continue;
      auto engine = std::move(*it);
      idle_.erase(it);
      return engine;
    }
  }
  auto engine = std::make_unique<Engine>();
  engine->key = key;
  auto languages = key.substr(0, key.find(' '));
  bool correction = key.find(" nocorrection") == std::string::npos;
  std::vector<std::string> names{"debug_file"};
  std::vector<std::string> values{"/dev/null"};  // Tesseract's own messages are not ours to print
  if (!correction) {
    for (const char* dawg : {"load_system_dawg", "load_freq_dawg"}) {
      names.emplace_back(dawg);
      values.emplace_back("0");
    }
  }
  for (const auto& [name, value] : options_.variables) {
    names.push_back(name);
    values.push_back(value);
  }
  if (engine->api.Init(options_.dataPath.empty() ? nullptr : options_.dataPath.c_str(),
                       languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                       false) != 0)
    return nullptr;
  engine->api.SetPageSegMode(static_cast<tesseract::PageSegMode>(options_.pageSegmentationMode));
  return engine;
}

void TesseractRecognizer::release(std::unique_ptr<Engine> engine) {
  if (!engine) return;
  engine->api.Clear();  // drops the image copy: screenshots are kept no longer than needed
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(engine));
}

std::string TesseractRecognizer::engineKey(const TextRecognitionRequest& request) const {
  return (options_.languages.empty() ? tesseractLanguages(request.recognitionLanguages)
                                     : options_.languages) +
         (request.usesLanguageCorrection ? "" : " nocorrection");
}

double TesseractRecognizer::scaleFor(const TextRecognitionRequest& request) const {
  double scale = request.recognitionLevel == RecognitionLevel::fast ? 1 : options_.scale;
  return scale > 0 ? scale : 1;
}

int TesseractRecognizer::recognizerCount() const {
  return options_.parallelRecognizers > 0 ? options_.parallelRecognizers
                                          : std::clamp(static_cast<int>(usableCores()), 1, 8);
}

namespace {

using Lines = std::vector<std::shared_ptr<const TesseractCandidate>>;

// `picture` is what Tesseract is given of `gray`, the same size.
Lines readBand(tesseract::TessBaseAPI& api, const Gray& gray, const Gray& picture, const Band& band,
               double scale) {
  Lines found;
  if (isUniform(gray, band.top, band.bottom)) return found;
  Gray page = scaled(rowsOf(picture, band.top, band.bottom), scale);
  api.SetImage(page.pixels.data(), page.width, page.height, 1, page.width);
  api.SetSourceResolution(static_cast<int>(std::lround(96 * scale)));
  if (api.Recognize(nullptr) != 0) return found;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return found;
  const double imageWidth = gray.width, imageHeight = gray.height;
  auto toX = [&](int x) { return std::clamp(x / scale, 0.0, imageWidth); };
  auto toY = [&](int y) { return std::clamp(band.top + y / scale, 0.0, imageHeight); };
  constexpr auto line = tesseract::RIL_TEXTLINE;
  constexpr auto symbol = tesseract::RIL_SYMBOL;
  bool more = !it->Empty(symbol);
  while (more) {
    int l = 0, t = 0, r = 0, b = 0;
    bool hasLineBox = it->BoundingBox(line, &l, &t, &r, &b);
    double centre = band.top + (t + b) / 2.0 / scale;
    bool mine = hasLineBox && centre >= band.ownTop && centre < band.ownBottom;
    std::string text;
    std::vector<Symbol> symbols;
    while (true) {
      if (mine) {
        if (it->IsAtBeginningOf(tesseract::RIL_WORD) && !text.empty()) text += ' ';
        std::unique_ptr<char[]> chars(it->GetUTF8Text(symbol));
        int sl = 0, st = 0, sr = 0, sb = 0;
        std::string s = utf8(chars.get());
        if (!s.empty() && it->BoundingBox(symbol, &sl, &st, &sr, &sb)) {
          symbols.push_back(
              Symbol{text.size(), text.size() + s.size(), toX(sl), toY(st), toX(sr), toY(sb)});
          text += s;
        }
      }
      bool last = it->IsAtFinalElement(line, symbol);
      more = it->Next(symbol);
      if (last || !more) break;
    }
    if (!mine || isBlank(text) || symbols.empty()) continue;
    const bool cut =
        (band.top > 0 && t <= 1) || (band.bottom < gray.height && b >= page.height - 2);
    found.push_back(std::make_shared<TesseractCandidate>(
        std::move(text), std::move(symbols), toY(t), toY(b), imageWidth, imageHeight, cut));
  }
  return found;
}

}  // namespace

namespace {

// One Tesseract call: the rows it reads and the bands whose own rows it covers.
struct Job {
  Band rows;
  std::vector<std::size_t> bands;
};

// Every call has a fixed cost, so the bands to read are merged into few calls: neighbouring bands
// into one run, the runs cut into about one call per recogniser. When more bands than recognisers
// are to be read, the first one given (where the user looks) is read alone first, cut for all
// recognisers, so that its lines come early. Uniform bands are left out.
std::vector<Job> planJobs(const Gray& gray, const std::vector<Band>& bands, std::size_t recognizers,
                          int overlap) {
  std::vector<std::size_t> toRead;
  for (std::size_t i = 0; i < bands.size(); ++i)
    if (!isUniform(gray, bands[i].ownTop, bands[i].ownBottom)) toRead.push_back(i);
  std::vector<Job> jobs;
  // Rows [top, bottom) in `count` calls of equal height, each at least twice the overlap high.
  auto cut = [&](int top, int bottom, std::size_t count, const std::vector<std::size_t>& members) {
    const int height = bottom - top;
    count = std::clamp<std::size_t>(
        count, 1, static_cast<std::size_t>(std::max(1, height / std::max(1, 2 * overlap))));
    // Cuts inside the rows are free: each moves to the row crossing the least text near its place,
    // so that fewer lines are read in halves.
    std::vector<int> cuts{top};
    const int reach = height / static_cast<int>(count) / 4;
    for (std::size_t j = 1; j < count; ++j) {
      int even = top + static_cast<int>(height * static_cast<std::int64_t>(j) /
                                        static_cast<std::int64_t>(count));
      cuts.push_back(std::clamp(quietestRow(gray, even, reach), cuts.back() + 1, bottom - 1));
    }
    cuts.push_back(bottom);
    for (std::size_t j = 0; j < count; ++j) {
      int t = cuts[j], b = cuts[j + 1];
      Job job{Band{readingEdge(gray, t, -1, overlap), readingEdge(gray, b - 1, +1, overlap), t, b},
              {}};
      for (std::size_t m : members)
        if (bands[m].ownTop < b && bands[m].ownBottom > t) job.bands.push_back(m);
      jobs.push_back(std::move(job));
    }
  };
  if (toRead.empty()) return jobs;
  std::size_t first = 0;
  if (toRead.size() > recognizers) {
    const Band& b = bands[toRead.front()];
    cut(b.ownTop, b.ownBottom, recognizers, {toRead.front()});
    toRead.erase(toRead.begin());
    first = jobs.size();
  }
  std::sort(toRead.begin(), toRead.end(),
            [&](std::size_t a, std::size_t b) { return bands[a].ownTop < bands[b].ownTop; });
  std::int64_t total = 0;
  for (std::size_t i : toRead) total += bands[i].ownBottom - bands[i].ownTop;
  for (std::size_t begin = 0, end = 0; begin < toRead.size(); begin = end) {
    end = begin + 1;
    while (end < toRead.size() && bands[toRead[end]].ownTop == bands[toRead[end - 1]].ownBottom)
      ++end;
    std::vector<std::size_t> run(toRead.begin() + static_cast<std::ptrdiff_t>(begin),
                                 toRead.begin() + static_cast<std::ptrdiff_t>(end));
    const int top = bands[run.front()].ownTop, bottom = bands[run.back()].ownBottom;
    auto share = static_cast<std::size_t>(std::max<std::int64_t>(
        1, std::llround(static_cast<double>(bottom - top) * static_cast<double>(recognizers) /
                        static_cast<double>(total))));
    cut(top, bottom, share, run);
  }
  // Calls holding bands given earlier are taken up first.
  std::stable_sort(jobs.begin() + static_cast<std::ptrdiff_t>(first), jobs.end(),
                   [](const Job& a, const Job& b) {
                     return *std::min_element(a.bands.begin(), a.bands.end()) <
                            *std::min_element(b.bands.begin(), b.bands.end());
                   });
  return jobs;
}

}  // namespace

void TesseractRecognizer::runWorkers(const std::string& key, std::size_t count,
                                     const std::function<void(Engine&, std::size_t)>& read) {
  std::size_t workers = std::min(count, static_cast<std::size_t>(recognizerCount()));
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    keepOpenMPOnThisThread();
    auto engine = acquire(key);
    if (!engine) return;
    for (std::size_t i; (i = next.fetch_add(1)) < count;) read(*engine, i);
    release(std::move(engine));
  };
  if (workers <= 1) {
    work();
    return;
  }
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
  for (auto& t : threads) t.join();
}

std::vector<std::shared_ptr<const TextCandidate>> TesseractRecognizer::recognize(
    const Image& image, const TextRecognitionRequest& request) {
  if (!image.isValid()) return {};
  Gray gray = toGray(image);
  auto bands = planBands(gray.height, recognizerCount() * std::max(1, options_.bandsPerRecognizer),
                         options_.bandOverlap, options_.minimumBandHeight);
  std::vector<Lines> found(bands.size());
  const double scale = scaleFor(request);
  const Gray picture = options_.flattensBackgrounds ? inkOnPaper(gray) : gray;
  runWorkers(engineKey(request), bands.size(), [&](Engine& engine, std::size_t i) {
    found[i] = readBand(engine.api, gray, picture, bands[i], scale);
  });

  for (std::size_t i = 0; i + 1 < found.size(); ++i) {
    auto& upper = found[i];
    auto& lower = found[i + 1];
    for (auto u = upper.begin(); u != upper.end();) {
      auto twin = std::find_if(lower.begin(), lower.end(),
                               [&](const auto& l) { return areTwins(**u, *l); });
      if (twin == lower.end()) {
        ++u;
      } else if (readsBetter(**u, **twin)) {
        lower.erase(twin);
        ++u;
      } else {
        u = upper.erase(u);
      }
    }
  }

  std::vector<std::shared_ptr<const TextCandidate>> candidates;
  for (auto& band : found)
    for (auto& c : band) candidates.push_back(std::move(c));
  return candidates;
}

void TesseractRecognizer::recognizeBands(const Image& image, const TextRecognitionRequest& request,
                                         const std::vector<ImageBand>& wanted,
                                         const BandDone& bandDone) {
  if (!image.isValid()) {
    for (std::size_t i = 0; i < wanted.size(); ++i) bandDone(i, {});
    return;
  }
  Gray gray = toGray(image);
  const int overlap = options_.bandOverlap;
  std::vector<Band> bands;
  for (const auto& w : wanted) {
    int top = std::clamp(w.top, 0, gray.height), bottom = std::clamp(w.bottom, top, gray.height);
    bands.push_back(Band{top, bottom, top, bottom});
  }
  const auto recognizers = static_cast<std::size_t>(recognizerCount());
  auto jobs = planJobs(
      gray, bands, recognizers * static_cast<std::size_t>(std::max(1, options_.bandsPerRecognizer)),
      overlap);
  std::vector<std::size_t> unread(bands.size(), 0);
  for (const auto& job : jobs)
    for (std::size_t i : job.bands) ++unread[i];

  // A line read by two neighbours (taller than the overlap) is kept once: between calls reading one
  // band the better reading; against a band already handed on, that band's reading.
  std::vector<Lines> read(bands.size());
  std::vector<bool> handedOn(bands.size(), false);
  std::mutex delivery;
  // Twins are looked for among bands of other calls only: all bands a call finishes drop theirs
  // before any of them counts as handed on.
  auto handOn = [&](const std::vector<std::size_t>& done) {
    for (std::size_t i : done)
      std::erase_if(read[i], [&](const auto& line) {
        for (std::size_t j = 0; j < bands.size(); ++j) {
          bool neighbour =
              bands[j].ownBottom == bands[i].ownTop || bands[j].ownTop == bands[i].ownBottom;
          if (!handedOn[j] || !neighbour) continue;
          for (const auto& other : read[j])
            if (areTwins(*line, *other)) return true;
        }
        return false;
      });
    for (std::size_t i : done) {
      std::stable_sort(read[i].begin(), read[i].end(),
                       [](const auto& a, const auto& b) { return a->top() < b->top(); });
      handedOn[i] = true;
      bandDone(i, Candidates(read[i].begin(), read[i].end()));
    }
  };
  {
    // Uniform bands are done before any reading.
    std::lock_guard lock(delivery);
    std::vector<std::size_t> blank;
    for (std::size_t i = 0; i < bands.size(); ++i)
      if (unread[i] == 0) blank.push_back(i);
    handOn(blank);
  }
  const double scale = scaleFor(request);
  const Gray picture = options_.flattensBackgrounds ? inkOnPaper(gray) : gray;
  runWorkers(engineKey(request), jobs.size(), [&](Engine& engine, std::size_t n) {
    const Job& job = jobs[n];
    auto lines = readBand(engine.api, gray, picture, job.rows, scale);
    std::lock_guard lock(delivery);
    for (auto& line : lines) {
      // The call's lines go to the bands holding their middles.
      double middle = (line->top() + line->bottom()) / 2;
      auto owner = std::find_if(job.bands.begin(), job.bands.end(), [&](std::size_t i) {
        return middle >= bands[i].ownTop && middle < bands[i].ownBottom;
      });
      if (owner == job.bands.end()) continue;
      Lines& mine = read[*owner];
      auto twin = std::find_if(mine.begin(), mine.end(),
                               [&](const auto& other) { return areTwins(*line, *other); });
      if (twin == mine.end())
        mine.push_back(std::move(line));
      else if (readsBetter(*line, **twin))
        *twin = std::move(line);
    }
    std::vector<std::size_t> done;
    for (std::size_t i : job.bands)
      if (--unread[i] == 0) done.push_back(i);
    handOn(done);
  });
}

}  // namespace tarvolen::linux_backend
