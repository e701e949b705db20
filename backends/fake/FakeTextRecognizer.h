#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/TextRecognizer.h"

namespace tarvolen::fake {

// A recognised line with a given text and box. A range is boxed as its share of the line's width,
// counted in bytes, unless the test gave that range its own answer.
class FakeTextCandidate final : public TextCandidate {
 public:
  FakeTextCandidate(std::string text, Rect lineBox) : text_(std::move(text)), lineBox_(lineBox) {}

  const std::string& string() const override { return text_; }
  std::optional<Rect> boundingBox(TextRange range) const override;

  // An explicit answer for one range; nothing makes it fail.
  void setBox(TextRange range, std::optional<Rect> box) { boxes_[{range.begin, range.end}] = box; }

 private:
  std::string text_;
  Rect lineBox_;
  std::map<std::pair<std::size_t, std::size_t>, std::optional<Rect>> boxes_;
};

// Answers every image through a function the test sets (nothing by default) and records requests.
class FakeTextRecognizer final : public TextRecognizer {
 public:
  using Candidates = std::vector<std::shared_ptr<const TextCandidate>>;

  Candidates recognize(const Image& image, const TextRecognitionRequest& request) override;
  // Records the bands asked for, then reads them as every recogniser does by default.
  void recognizeBands(const Image& image, const TextRecognitionRequest& request,
                      const std::vector<ImageBand>& bands, const BandDone& bandDone) override;

  std::function<Candidates(const Image&)> respond;

  struct Call {
    int width = 0;
    int height = 0;
    TextRecognitionRequest request;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  std::vector<std::vector<ImageBand>> bandCalls;

 private:
  std::mutex mutex_;
};

}  // namespace tarvolen::fake
