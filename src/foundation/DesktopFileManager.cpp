/*
 * Both public functions make one blocking call on the session bus that differs only in the method
 * name, and true means that a reply without an error came back.
 */
#include "foundation/DesktopFileManager.h"

#include <QUrl>
#include <gio/gio.h>

namespace {

// Bounds the wait for the reply only, not the connection to the bus before it.
constexpr int CallTimeoutMs = 5000;


// Calls Method of the desktop's file manager with the URIs of Files.
bool CallFileManager(const char* Method, const QStringList& Files) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const QString& file : Files)
    g_variant_builder_add(&uris, "s", QUrl::fromLocalFile(file).toEncoded().constData());
  // The tuple takes over the builder's contents and the call takes over the floating tuple, so
  // neither is freed here.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      Method, g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, CallTimeoutMs,
      nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace

bool ShowItemPropertiesOnDesktop(const QStringList& Files) { return CallFileManager("ShowItemProperties", Files); }

bool ShowItemsOnDesktop(const QStringList& Files) { return CallFileManager("ShowItems", Files); }
