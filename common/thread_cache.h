#pragma once
// Objects kept per thread (scratch buffers, caches): `perThread<T, Site>()` gives the calling thread's T,
// made on first use and destroyed when the thread ends. `Site` is a type of the call site's own, so that two
// sites with the same T keep separate objects.
//
// mingw-w64 emulates thread-local storage and may free a thread_local object's storage before running its
// destructor at the end of the thread (GCC bug 80816): a worker thread that ends then frees garbage. There
// the object lives on the heap, the thread_local holds only its address, and the thread's end deletes it
// through a thread-specific key that is handed the address itself.

#if defined(__MINGW32__)
#include <pthread.h>
#endif

namespace tuk {

template <class T, class Site> T& perThread() {
#if defined(__MINGW32__)
    static const pthread_key_t key = [] {
        pthread_key_t k{};
        pthread_key_create(&k, [](void* object) { delete static_cast<T*>(object); });
        return k;
    }();
    thread_local T* object = nullptr;
    if (!object) {
        object = new T();
        pthread_setspecific(key, object);
    }
    return *object;
#else
    thread_local T object;
    return object;
#endif
}

} // namespace tuk
