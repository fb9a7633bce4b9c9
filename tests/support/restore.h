// Puts globals back as a test found them: the objects given are copied when
// a Restore is made and written back, last first, when it goes. A fixture
// holds one as a member for what its tests change and do not set afresh.
#pragma once
#include <algorithm>
#include <functional>
#include <iterator>
#include <type_traits>
#include <vector>

namespace fmtest {

class Restore {
 public:
  template <class... T>
  explicit Restore(T&... objects) {
    (Keep(objects), ...);
  }
  ~Restore() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

  template <class T>
  void Keep(T& object) {
    if constexpr (std::is_array_v<T>) {
      static_assert(std::rank_v<T> == 1, "one dimension");
      undo_.push_back([&object, saved = std::vector<std::remove_extent_t<T>>(std::begin(object), std::end(object))] {
        std::copy(saved.begin(), saved.end(), std::begin(object));
      });
    } else {
      undo_.push_back([&object, saved = object] { object = saved; });
    }
  }

 private:
  std::vector<std::function<void()>> undo_;
};

}  // namespace fmtest
