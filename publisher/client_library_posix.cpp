/*
 * Fills the table of MQTT client functions from the shared library at run time. A load gives
 * either a table with every slot filled or a failure in words, never a table with gaps, so callers
 * need not test single entries. The program's own library is looked up once per process.
 */
#include <dlfcn.h>

#include "publisher/client_library.hpp"

namespace publisher {
namespace {

// The library of Debian's libmosquitto1 package, by its ABI name.
constexpr const char* kSystemLibraryName = "libmosquitto.so.1";

errors::SystemError load_failure(const std::string& name, const char* reason) {
  // dlerror may return null, and appending a null pointer to a string is undefined, hence the
  // substitute words.
  return errors::in_words("impossibile caricare la libreria MQTT " + name +
                          " (serve per --mqtt: installare il pacchetto libmosquitto1): " +
                          (reason != nullptr ? reason : "motivo sconosciuto"));
}

// One function of the library into its slot of the table; false when the
// library lacks it.
template <typename Function>
bool find(void* library, const char* symbol, Function& slot) {
  // The cast takes the slot's type on faith: a symbol name paired with the wrong slot would still
  // compile, and fail only when called.
  void* address = ::dlsym(library, symbol);
  if (address == nullptr) return false;
  slot = reinterpret_cast<Function>(address);
  return true;
}

}  // namespace

ClientLibraryLoad load_client_library(const std::string& name) {
  // RTLD_NOW resolves the library's functions here, so a broken installation shows as a load
  // failure and not in the middle of a run.
  void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return load_failure(name, ::dlerror());
  ClientLibrary table{};
  // The chain stops at the first missing symbol, so the dlerror text read below names that one.
  const bool complete =
      find(library, "mosquitto_lib_init", table.lib_init) &&
      find(library, "mosquitto_new", table.create) &&
      find(library, "mosquitto_destroy", table.destroy) &&
      find(library, "mosquitto_int_option", table.int_option) &&
      find(library, "mosquitto_connect_v5_callback_set", table.connect_callback_set) &&
      find(library, "mosquitto_publish_v5_callback_set", table.publish_callback_set) &&
      find(library, "mosquitto_disconnect_v5_callback_set", table.disconnect_callback_set) &&
      find(library, "mosquitto_username_pw_set", table.username_pw_set) &&
      find(library, "mosquitto_will_set", table.will_set) &&
      find(library, "mosquitto_tls_set", table.tls_set) &&
      find(library, "mosquitto_connect_async", table.connect) &&
      find(library, "mosquitto_socket", table.socket) &&
      find(library, "mosquitto_want_write", table.want_write) &&
      find(library, "mosquitto_loop_read", table.loop_read) &&
      find(library, "mosquitto_loop_write", table.loop_write) &&
      find(library, "mosquitto_loop_misc", table.loop_misc) &&
      find(library, "mosquitto_publish", table.publish) &&
      find(library, "mosquitto_disconnect", table.disconnect);
  if (!complete) {
    const std::string reason = ::dlerror();  // taken before dlclose can change it
    ::dlclose(library);
    return load_failure(name, reason.c_str());
  }
  // Never closed: the table points into it.
  return table;
}

const ClientLibraryLoad& system_client_library() {
  // Initialised once, even with several threads arriving together. A failure is kept too, so a
  // library installed later is found only by a new process.
  static const ClientLibraryLoad loaded = load_client_library(kSystemLibraryName);
  return loaded;
}

}  // namespace publisher
