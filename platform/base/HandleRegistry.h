// The live objects behind handles given to callers: a handle names an object
// only while the registry holds it, so a stale or made-up handle is refused,
// never followed.
#pragma once

#include <memory>
#include <vector>

namespace platform {

template <typename T>
class HandleRegistry {
 public:
  // Takes the object over; its address is its handle.
  T* Add(std::unique_ptr<T> object) {
    objects_.push_back(std::move(object));
    return objects_.back().get();
  }
  // The live object of that handle, or null.
  T* Find(const void* handle) const {
    for (const auto& object : objects_)
      if (object.get() == handle) return object.get();
    return nullptr;
  }
  // Destroys the object of that handle, if it is live.
  void Remove(const void* handle) {
    std::erase_if(objects_, [&](const auto& object) { return object.get() == handle; });
  }
  auto begin() const { return objects_.begin(); }
  auto end() const { return objects_.end(); }

 private:
  std::vector<std::unique_ptr<T>> objects_;
};

}  // namespace platform
