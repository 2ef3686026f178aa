#include "video/module/StreamRoute.h"

#include <QByteArray>

#include <dlfcn.h>

#include <cstdint>
#include <mutex>

// The framework (GStreamer, under Qt Multimedia) is not linked: its functions are
// looked up in the libraries the media plugin loaded, as the seek's wrapper does.
namespace {

using GType = std::size_t;
// A GValue as the framework lays it out: its type, then two words of data.
struct Value {
    GType type;
    std::uint64_t data[2];
};
static_assert(sizeof(Value) == 24);
struct TypeQuery {
    GType type;
    const char *name;
    unsigned classSize;
    unsigned instanceSize;
};

using HookFn = int (*)(void *hint, unsigned count, const Value *params, void *data);

struct Framework {
    GType (*typeFromName)(const char *) = nullptr;
    const char *(*typeName)(GType) = nullptr;
    void *(*typeClassRef)(GType) = nullptr;
    void (*typeQuery)(GType, TypeQuery *) = nullptr;
    GType (*registerType)(GType, const char *, unsigned, void *, unsigned, void *, int) = nullptr;
    unsigned (*signalLookup)(const char *, GType) = nullptr;
    unsigned long (*addEmissionHook)(unsigned, std::uint32_t, HookFn, void *, void (*)(void *)) = nullptr;
    void *(*valueGetObject)(const Value *) = nullptr;
    void (*objectGet)(void *, const char *, ...) = nullptr;
    void (*objectSet)(void *, const char *, ...) = nullptr;
    void (*free)(void *) = nullptr;
    void *(*tlsBackend)() = nullptr;
    void *(*implement)(const char *, GType, const char *, int) = nullptr;
    void *(*defaultResolver)() = nullptr;
    void *(*factoryFind)(const char *) = nullptr;
    void *(*featureLoad)(void *) = nullptr;
    GType (*factoryElementType)(void *) = nullptr;
    void (*objectUnref)(void *) = nullptr;

    bool load()
    {
        void *glib = ::dlopen("libglib-2.0.so.0", RTLD_NOLOAD | RTLD_LAZY);
        void *gobject = ::dlopen("libgobject-2.0.so.0", RTLD_NOLOAD | RTLD_LAZY);
        void *gio = ::dlopen("libgio-2.0.so.0", RTLD_LAZY); // the HTTP source loads it anyway
        void *gst = ::dlopen("libgstreamer-1.0.so.0", RTLD_NOLOAD | RTLD_LAZY);
        if (!glib || !gobject || !gio || !gst)
            return false;
        bool all = true;
        const auto find = [&all](void *library, auto &slot, const char *name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(library, name));
            all = all && slot;
        };
        find(glib, free, "g_free");
        find(gobject, typeFromName, "g_type_from_name");
        find(gobject, typeName, "g_type_name");
        find(gobject, typeClassRef, "g_type_class_ref");
        find(gobject, typeQuery, "g_type_query");
        find(gobject, registerType, "g_type_register_static_simple");
        find(gobject, signalLookup, "g_signal_lookup");
        find(gobject, addEmissionHook, "g_signal_add_emission_hook");
        find(gobject, valueGetObject, "g_value_get_object");
        find(gobject, objectGet, "g_object_get");
        find(gobject, objectSet, "g_object_set");
        find(gio, tlsBackend, "g_tls_backend_get_default");
        find(gio, implement, "g_io_extension_point_implement");
        find(gio, defaultResolver, "g_proxy_resolver_get_default");
        find(gst, factoryFind, "gst_element_factory_find");
        find(gst, featureLoad, "gst_plugin_feature_load");
        find(gst, factoryElementType, "gst_element_factory_get_element_type");
        find(gst, objectUnref, "gst_object_unref");
        return all;
    }

    // The element type a factory makes, its class made (and kept: its signals are
    // made with it).
    GType elementType(const char *factoryName) const
    {
        void *factory = factoryFind(factoryName);
        if (!factory)
            return 0;
        void *loaded = featureLoad(factory);
        objectUnref(factory);
        if (!loaded)
            return 0;
        const GType type = factoryElementType(loaded);
        objectUnref(loaded);
        if (type)
            typeClassRef(type);
        return type;
    }

    static GType typeOf(void *instance)
    {
        // An instance starts with its class, and a class with its type.
        return **static_cast<GType **>(instance);
    }

    // Where a source is given no proxy of its own it asks the process's default
    // resolver, which reads the environment its own way (a loopback server through
    // http_proxy, say, where the app goes straight). The default made here goes
    // straight for every address: the one GIO offers for that, under a name of its
    // own that outranks the others. Nothing else of the app asks GIO for proxies.
    bool defaultGoesStraight() const
    {
        tlsBackend(); // GIO's modules in, and with them its resolvers and their types
        const GType dummy = typeFromName("GDummyProxyResolver");
        if (!dummy)
            return false;
        TypeQuery query{};
        typeQuery(dummy, &query);
        if (!query.classSize)
            return false;
        GType straight = typeFromName("JrStraightProxyResolver");
        if (!straight)
            straight = registerType(dummy, "JrStraightProxyResolver", query.classSize, nullptr, query.instanceSize, nullptr, 0);
        if (!straight)
            return false;
        implement("gio-proxy-resolver", straight, "jrapp-straight", 1000);
        // Taken by the first to ask: that must be this one.
        void *chosen = defaultResolver();
        return chosen && typeOf(chosen) == straight;
    }
};

std::mutex g_lock;
Framework g_framework;
std::function<QUrl(const QUrl &)> g_proxyFor;

// A source is being set up: the decode bin, then the source element.
int sourceSetUp(void *, unsigned count, const Value *params, void *)
{
    if (count < 2)
        return 1;
    std::function<QUrl(const QUrl &)> proxyFor;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        proxyFor = g_proxyFor;
    }
    const Framework &f = g_framework;
    void *source = f.valueGetObject(&params[1]);
    // The one HTTP source that takes a proxy this way; others are left as they are.
    if (!source || !proxyFor || qstrcmp(f.typeName(Framework::typeOf(source)), "GstSoupHTTPSrc") != 0)
        return 1;
    char *location = nullptr;
    f.objectGet(source, "location", &location, nullptr);
    const QUrl address = QUrl::fromEncoded(QByteArray(location));
    f.free(location);
    const QUrl proxy = proxyFor(address);
    // None of its own: the default, which goes straight.
    const QByteArray bare = proxy.isEmpty() ? QByteArray() : proxy.adjusted(QUrl::RemoveUserInfo).toEncoded();
    const QByteArray user = proxy.userName().toUtf8();
    const QByteArray password = proxy.password().toUtf8();
    f.objectSet(source, "proxy", bare.constData(), "proxy-id", user.isEmpty() ? nullptr : user.constData(), "proxy-pw",
                user.isEmpty() ? nullptr : password.constData(), nullptr);
    return 1;
}

} // namespace

namespace jr::video {

bool routeStreams(std::function<QUrl(const QUrl &address)> proxyFor)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_proxyFor = std::move(proxyFor);
    static const bool routed = [] {
        if (!g_framework.load())
            return false;
        // Without it a source given no proxy still goes where the default says.
        const bool straight = g_framework.defaultGoesStraight();
        const GType bin = g_framework.elementType("uridecodebin");
        const unsigned signal = bin ? g_framework.signalLookup("source-setup", bin) : 0;
        if (!signal)
            return false;
        g_framework.addEmissionHook(signal, 0, &sourceSetUp, nullptr, nullptr);
        return straight;
    }();
    return routed;
}

} // namespace jr::video
