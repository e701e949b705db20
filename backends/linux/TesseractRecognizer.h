#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/TextRecognizer.h"

namespace tesseract {
class TessBaseAPI;
}

namespace tarvolen::linux_backend {

// How a screenshot is recognised; the defaults were chosen by measurement
// (bench/recognition_bench).
struct TesseractOptions {
  double scale = 2;  // small interface text needs about twice its size
  int pageSegmentationMode =
      11;  // sparse text: windows side by side are not merged into one column
  // Recognisers run side by side on horizontal bands of the image; 0 means one per core, up to 8.
  int parallelRecognizers = 0;
  // Calls per recogniser; more balance uneven text between them but each carries a fixed cost.
  int bandsPerRecognizer = 1;
  // Bands are read up to this many pixels of the original image beyond their own rows, at least
  // half the height of the tallest line to keep whole; taller lines are read by both neighbours and
  // kept once. 16 read more words exactly than 24 or 32 on bands an eighth of 1080 rows high.
  int bandOverlap = 16;
  // Narrower bands read worse (97% of words exact at a quarter of 1080 rows, 96.8% at an eighth).
  int minimumBandHeight = 256;
  // Each pixel is handed on as its distance from the nearest local background shade, ink dark on
  // white either way: one threshold per call put a mid-grey desktop and a white window's text on
  // one side and lost the text.
  bool flattensBackgrounds = true;
  std::string dataPath;   // empty: the installed language data
  std::string languages;  // Tesseract's language list ("tur+eng"); empty: the request's
  // Further Tesseract variables, set on every engine as it is initialised (so that those read only
  // then, such as the dictionaries to load, count too).
  std::vector<std::pair<std::string, std::string>> variables;
  bool operator==(const TesseractOptions&) const = default;
};

// Text recognition with Tesseract's LSTM engine. Every line becomes a candidate whose character
// ranges are boxed by the union of their symbols' boxes, grown to the line's height, in the
// coordinates of the image given (whatever scaling and banding happened inside).
class TesseractRecognizer final : public TextRecognizer {
 public:
  explicit TesseractRecognizer(TesseractOptions options = {});
  ~TesseractRecognizer() override;

  std::vector<std::shared_ptr<const TextCandidate>> recognize(
      const Image& image, const TextRecognitionRequest& request) override;
  // Uniform bands are skipped. Neighbouring bands are read in one run, cut into about one call per
  // recogniser, since every call has a fixed cost; with more bands than recognisers the first band
  // is read alone first, cut for all of them. Calls are read on to the first row without text
  // beyond them, at most `bandOverlap` rows.
  void recognizeBands(const Image& image, const TextRecognitionRequest& request,
                      const std::vector<ImageBand>& bands, const BandDone& bandDone) override;

  // "tr-TR", "en-US" → "tur+eng"; languages without data are left out, none gives "eng".
  static std::string tesseractLanguages(const std::vector<std::string>& languages);

  const TesseractOptions& options() const { return options_; }

 private:
  struct Engine;
  std::unique_ptr<Engine> acquire(const std::string& languages);
  void release(std::unique_ptr<Engine> engine);
  std::string engineKey(const TextRecognitionRequest& request) const;
  double scaleFor(const TextRecognitionRequest& request) const;
  // One per core this process may use (up to 8) unless the options say otherwise.
  int recognizerCount() const;
  // Runs `read` for 0 … count − 1, taken up in order by recognisers side by side.
  void runWorkers(const std::string& key, std::size_t count,
                  const std::function<void(Engine&, std::size_t)>& read);

  TesseractOptions options_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Engine>> idle_;  // initialising costs 0.2 s, so engines are kept
};

}  // namespace tarvolen::linux_backend
