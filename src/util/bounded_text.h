// Bounded byte strings.
//
// Every text value of the door has a capacity: a field declared to hold n
// characters keeps the first n of whatever is assigned to it, and no text is
// ever longer than 255. Several behaviours rest on these cuts (a name of 35
// characters, an alias of 30, a message line of 78), so they live here and
// nowhere else: assign into a BoundedText<N> and the cut happens.
//
// Text is CP437 bytes in a std::string; no encoding is assumed.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kMaxText = 255;

template <std::size_t N>
class BoundedText {
  static_assert(N >= 1 && N <= kMaxText, "bounded texts hold 1 to 255 bytes");

 public:
  BoundedText() = default;
  BoundedText(const std::string& s) : s_(Cut(s)) {}
  BoundedText(const char* s) : s_(Cut(std::string(s))) {}
  BoundedText(std::string&& s) : s_(std::move(s)) { Trim(); }

  BoundedText& operator=(const std::string& s) { s_ = Cut(s); return *this; }
  BoundedText& operator=(std::string&& s) { s_ = std::move(s); Trim(); return *this; }
  BoundedText& operator=(const char* s) { s_ = Cut(std::string(s)); return *this; }

  // Appending keeps the first N bytes of the joined text.
  BoundedText& operator+=(const std::string& s) {
    if (s_.size() < N) s_.append(s, 0, N - s_.size());
    return *this;
  }
  BoundedText& operator+=(char c) {
    if (s_.size() < N) s_.push_back(c);
    return *this;
  }

  operator const std::string&() const { return s_; }
  const std::string& str() const { return s_; }
  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  unsigned char operator[](std::size_t i) const { return static_cast<unsigned char>(s_[i]); }
  void pop_back() { s_.pop_back(); }
  void clear() { s_.clear(); }

  static constexpr std::size_t capacity() { return N; }

  friend bool operator==(const BoundedText& a, const std::string& b) { return a.s_ == b; }
  friend bool operator==(const BoundedText& a, const char* b) { return a.s_ == b; }
  friend bool operator!=(const BoundedText& a, const std::string& b) { return a.s_ != b; }
  friend std::string operator+(const BoundedText& a, const std::string& b) { return a.s_ + b; }
  friend std::string operator+(const std::string& a, const BoundedText& b) { return a + b.s_; }
  friend std::string operator+(const BoundedText& a, const char* b) { return a.s_ + b; }
  friend std::string operator+(const char* a, const BoundedText& b) { return a + b.s_; }

 private:
  static std::string Cut(const std::string& s) { return s.size() <= N ? s : s.substr(0, N); }
  void Trim() { if (s_.size() > N) s_.resize(N); }

  std::string s_;
};

template <std::size_t N, std::size_t M>
std::string operator+(const BoundedText<N>& a, const BoundedText<M>& b) {
  return a.str() + b.str();
}

// The general text of at most 255 bytes that most operations take and return.
using Text = BoundedText<kMaxText>;

// The first 255 bytes of s: the cut every join of the door ends with.
inline std::string CutText(std::string s) {
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}
