// Decoding of URL query texts.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace hostkit {

struct QueryPair {
  std::string key;
  std::string value;
  friend bool operator==(const QueryPair&, const QueryPair&) = default;
};

// The key and value pairs of a raw query, read the application/x-www-form-urlencoded way:
// parts split at "&" (empty parts skipped), each split at its first "=" (none gives an empty
// value), "+" read as a blank, percent escapes decoded and invalid UTF-8 replaced by U+FFFD.
// Pairs are decoded one at a time as the walk reaches them, so a caller that stops early
// leaves the rest of the query unread.
class QueryPairs {
 public:
  class iterator {
   public:
    using value_type = QueryPair;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(std::string_view rest) : rest_(rest) { advance(); }

    const QueryPair& operator*() const { return current_; }
    const QueryPair* operator->() const { return &current_; }
    iterator& operator++() {
      advance();
      return *this;
    }
    void operator++(int) { advance(); }
    friend bool operator==(const iterator& it, std::default_sentinel_t) { return it.done_; }

   private:
    void advance();

    std::string_view rest_;
    QueryPair current_;
    bool done_ = true;
  };

  explicit QueryPairs(std::string_view query) : query_(query) {}
  iterator begin() const { return iterator(query_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view query_;
};

// The query must outlive the walk over its pairs.
inline QueryPairs decode_query(std::string_view query) { return QueryPairs(query); }

}  // namespace hostkit
