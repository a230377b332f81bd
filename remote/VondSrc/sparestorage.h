#pragma once

#include <cstddef>
#include <new>

namespace vond {

// The kept storage of this thread's dropped objects of one class (Owner),
// linked through their first bytes, for the class's own operators new and
// delete: values made and dropped with every command reuse the storage of
// the last ones instead of the global store. Only objects of exactly the
// owner's size are kept (a few); derived classes of another size, and
// everything beyond the few, use the global store. The state is plain data:
// it needs no construction and outlives every object of the thread. The
// first storage kept registers the keeper, whose end frees the list and
// keeps nothing after.
template <class Owner>
class SpareStorage {
 public:
  static void* New(std::size_t size) {
    if (size == sizeof(Owner)) {
      if (void* storage = Take()) return storage;
    }
    return ::operator new(size);
  }
  static void* New(std::size_t size, const std::nothrow_t&) noexcept {
    if (size == sizeof(Owner)) {
      if (void* storage = Take()) return storage;
    }
    return ::operator new(size, std::nothrow);
  }
  static void Delete(void* storage, std::size_t size) noexcept {
    if (storage == nullptr) return;
    if (size == sizeof(Owner) && Keep(storage)) return;
    ::operator delete(storage);
  }

 private:
#if defined(__SANITIZE_ADDRESS__)
  // Under the address checker every object goes back to the global store,
  // where a use after its end is seen.
  static constexpr int kMaxKept = 0;
#else
  static constexpr int kMaxKept = 16;
#endif
  struct Link {
    Link* next;
  };
  struct State {
    Link* head;
    int count;
    bool registered;
    bool closed;
  };
  struct Keeper {
    ~Keeper() {
      State& spare = state_;
      while (spare.head != nullptr) {
        Link* link = spare.head;
        spare.head = link->next;
        ::operator delete(link);
      }
      spare.count = 0;
      spare.closed = true;
    }
  };

  static void* Take() {
    State& spare = state_;
    Link* link = spare.head;
    if (link == nullptr) return nullptr;
    spare.head = link->next;
    --spare.count;
    return link;
  }
  static bool Keep(void* storage) {
    State& spare = state_;
    if (spare.closed || spare.count == kMaxKept) return false;
    if (!spare.registered) {
      thread_local Keeper keeper;
      (void)&keeper;
      spare.registered = true;
    }
    spare.head = new (storage) Link{spare.head};
    ++spare.count;
    return true;
  }

  static inline thread_local State state_{};
};

}  // namespace vond
