/*
 * Keeps the registered codec factories and a flat list of the codecs they offer, sorted by
 * priority and then by registration order, all guarded by one recursive mutex. Registering a
 * factory asks it for its codecs, copies each name into storage the entry owns and builds a
 * "name/clock/channels" id for prefix matching. Lookups return pointers into heap-held entries,
 * which stay valid until their factory is unregistered. Default parameters and instances come from
 * the first registered factory whose test_alloc accepts the info, and instances are released
 * through the factory stored in them.
 */
#include "engine/codec/pjmedia_codec_mgr.h"

#include "engine/base/pj_errno.h"

#include <algorithm>
#include <memory>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One codec offered by one factory. Each entry is held by unique_ptr, so sorting moves only
// pointers and &info keeps its address.
struct CodecEntry {
    pjmedia_codec_info info;
    std::string name;  // storage behind info.encoding_name
    std::string id;
    unsigned prio;
    unsigned long order;  // registration order, breaks priority ties
    pjmedia_codec_factory* factory;
};

// A null or empty prefix matches every id. A prefix longer than the id fails before the compare,
// so the compare reads only within the id. For example, "G7" matches "g729a/8000/1".
bool starts_with_nocase(const std::string& id, const pj_str_t* prefix) {
    if (!prefix || prefix->slen <= 0) return true;
    if (static_cast<std::size_t>(prefix->slen) > id.size()) return false;
    pj_str_t id_str = pj_cstr(id.c_str());
    return pj_strnicmp(&id_str, prefix, static_cast<pj_size_t>(prefix->slen)) == 0;
}

}  // namespace

// The mutex is recursive, so a thread that already holds it can call another manager function.
struct pjmedia_codec_mgr {
    std::recursive_mutex mutex;
    std::vector<pjmedia_codec_factory*> factories;
    // Pointers stay put while entries are added or sorted, so info records
    // handed out remain valid.
    std::vector<std::unique_ptr<CodecEntry>> codecs;
    // Only grows, so a factory that registers again sorts after existing codecs of equal priority.
    unsigned long next_order = 0;

    // Highest priority first, ties by registration order. For example, (prio 128, order 0), (128,
    // 3) and (200, 5) sort as 5, 0, 3. Disabled codecs (priority 0) end up last.
    void sort() {
        std::stable_sort(codecs.begin(), codecs.end(), [](const auto& a, const auto& b) {
            if (a->prio != b->prio) return a->prio > b->prio;
            return a->order < b->order;
        });
    }
};

pj_status_t pjmedia_codec_mgr_create(pjmedia_codec_mgr** p_mgr) {
    PJ_ASSERT_RETURN(p_mgr, PJ_EINVAL);
    *p_mgr = new pjmedia_codec_mgr;
    return PJ_SUCCESS;
}

// The factory list is copied under the lock and destroy is called without it, because destroy
// unregisters and so edits mgr->factories. A later unregister of the same factory just returns
// PJ_ENOTFOUND.
void pjmedia_codec_mgr_destroy(pjmedia_codec_mgr* mgr) {
    if (!mgr) return;
    std::vector<pjmedia_codec_factory*> snapshot;
    {
        std::lock_guard<std::recursive_mutex> lock(mgr->mutex);
        snapshot = mgr->factories;
    }
    for (auto* f : snapshot) {
        if (f->op && f->op->destroy) f->op->destroy(f);
        pjmedia_codec_mgr_unregister_factory(mgr, f);  // no-op when destroy did it
    }
    delete mgr;
}

// The factory's codecs go into a stack array of PJMEDIA_CODEC_MGR_MAX_CODECS. If the total would
// pass that limit, nothing is added. For example, 30 existing codecs plus 3 new ones gives
// PJ_ETOOMANY.
pj_status_t pjmedia_codec_mgr_register_factory(pjmedia_codec_mgr* mgr, pjmedia_codec_factory* factory) {
    PJ_ASSERT_RETURN(mgr && factory && factory->op, PJ_EINVAL);
    std::lock_guard<std::recursive_mutex> lock(mgr->mutex);
    if (std::find(mgr->factories.begin(), mgr->factories.end(), factory) != mgr->factories.end()) return PJ_EEXISTS;
    pjmedia_codec_info found[PJMEDIA_CODEC_MGR_MAX_CODECS];
    unsigned count = PJ_ARRAY_SIZE(found);
    const pj_status_t status = factory->op->enum_info(factory, &count, found);
    if (status != PJ_SUCCESS) return status;
    if (mgr->codecs.size() + count > PJMEDIA_CODEC_MGR_MAX_CODECS) return PJ_ETOOMANY;
    for (unsigned i = 0; i < count; ++i) {
        auto e = std::make_unique<CodecEntry>();
        e->info = found[i];
        // The entry keeps its own copy of the name and points info at it, so the record does not
        // depend on the factory's storage.
        e->name.assign(found[i].encoding_name.ptr, static_cast<std::size_t>(found[i].encoding_name.slen));
        e->info.encoding_name.ptr = e->name.data();
        // snprintf truncates an id longer than 63 characters.
        char id[64];
        pjmedia_codec_info_to_id(&e->info, id, sizeof(id));
        e->id = id;
        e->prio = PJMEDIA_CODEC_PRIO_NORMAL;
        e->order = mgr->next_order++;
        e->factory = factory;
        mgr->codecs.push_back(std::move(e));
    }
    mgr->factories.push_back(factory);
    // Entries are appended in enumeration order and then moved into place by priority.
    mgr->sort();
    return PJ_SUCCESS;
}

// Also drops every entry of this factory. Info pointers handed out for them must not be used
// afterwards.
pj_status_t pjmedia_codec_mgr_unregister_factory(pjmedia_codec_mgr* mgr, pjmedia_codec_factory* factory) {
    PJ_ASSERT_RETURN(mgr && factory, PJ_EINVAL);
    std::lock_guard<std::recursive_mutex> lock(mgr->mutex);
    auto it = std::find(mgr->factories.begin(), mgr->factories.end(), factory);
    if (it == mgr->factories.end()) return PJ_ENOTFOUND;
    mgr->factories.erase(it);
    std::erase_if(mgr->codecs, [factory](const auto& e) { return e->factory == factory; });
    return PJ_SUCCESS;
}

// Copies the records by value in sorted order, disabled ones included, and stops when the caller's
// room runs out.
pj_status_t pjmedia_codec_mgr_enum_codecs(pjmedia_codec_mgr* mgr, unsigned* count, pjmedia_codec_info info[],
                                          unsigned* prio) {
    PJ_ASSERT_RETURN(mgr && count && info, PJ_EINVAL);
    std::lock_guard<std::recursive_mutex> lock(mgr->mutex);
    unsigned n = 0;
    for (const auto& e : mgr->codecs) {
        if (n >= *count) break;
        info[n] = e->info;
        if (prio) prio[n] = e->prio;
        ++n;
    }
    *count = n;
    return PJ_SUCCESS;
}

// Skips disabled codecs and returns pointers into the entries. A room of 0 yields PJ_ENOTFOUND.
pj_status_t pjmedia_codec_mgr_find_codecs_by_id(pjmedia_codec_mgr* mgr, const pj_str_t* codec_id, unsigned* count,
                                                const pjmedia_codec_info* p_info[], unsigned prio[]) {
    PJ_ASSERT_RETURN(mgr && count && p_info, PJ_EINVAL);
    std::lock_guard<std::recursive_mutex> lock(mgr->mutex);
    unsigned n = 0;
    for (const auto& e : mgr->codecs) {
        if (n >= *count) break;
        if (e->prio == PJMEDIA_CODEC_PRIO_DISABLED || !starts_with_nocase(e->id, codec_id)) continue;
        p_info[n] = &e->info;
        if (prio) prio[n] = e->prio;
        ++n;
    }
    *count = n;
    return n ? PJ_SUCCESS : PJ_ENOTFOUND;
}

// Returns the first entry in priority order with that payload type; disabled entries are not
// skipped here. A payload type of 96 or above is never matched.
pj_status_t pjmedia_codec_mgr_get_codec_info(pjmedia_codec_mgr* mgr, unsigned pt, const pjmedia_codec_info** p_info) {
    PJ_ASSERT_RETURN(mgr && p_info, PJ_EINVAL);
    std::lock_guard<std::recursive_mutex> lock(mgr->mutex);
    if (pt < PJMEDIA_RTP_PT_DYNAMIC) {
        for (const auto& e : mgr->codecs)
            if (e->info.pt == pt) {
                *p_info = &e->info;
                return PJ_SUCCESS;
            }
    }
    return PJ_ENOTFOUND;
}

// An empty prefix matches every codec, and priority 0 disables the matched ones. The list is
// re-sorted only when something matched.
pj_status_t pjmedia_codec_mgr_set_codec_priority(pjmedia_codec_mgr* mgr, const pj_str_t* prefix, std::uint8_t prio) {
    PJ_ASSERT_RETURN(mgr && prefix, PJ_EINVAL);
    std::lock_guard<std::recursive_mutex> lock(mgr->mutex);
    unsigned matched = 0;
    for (auto& e : mgr->codecs)
        if (starts_with_nocase(e->id, prefix)) {
            e->prio = prio;
            ++matched;
        }
    if (!matched) return PJ_ENOTFOUND;
    mgr->sort();
    return PJ_SUCCESS;
}

namespace {

// Registration order decides here, not codec priority. The caller holds the lock.
pjmedia_codec_factory* factory_for(pjmedia_codec_mgr* mgr, const pjmedia_codec_info* info) {
    for (auto* f : mgr->factories)
        if (f->op->test_alloc(f, info) == PJ_SUCCESS) return f;
    return nullptr;
}

}  // namespace

pj_status_t pjmedia_codec_mgr_get_default_param(pjmedia_codec_mgr* mgr, const pjmedia_codec_info* info,
                                                pjmedia_codec_param* param) {
    PJ_ASSERT_RETURN(mgr && info && param, PJ_EINVAL);
    std::lock_guard<std::recursive_mutex> lock(mgr->mutex);
    pjmedia_codec_factory* f = factory_for(mgr, info);
    // PJMEDIA_CODEC_EUNSUP when no registered factory accepts the info.
    return f ? f->op->default_attr(f, info, param) : PJMEDIA_CODEC_EUNSUP;
}

pj_status_t pjmedia_codec_mgr_alloc_codec(pjmedia_codec_mgr* mgr, const pjmedia_codec_info* info,
                                          pjmedia_codec** p_codec) {
    PJ_ASSERT_RETURN(mgr && info && p_codec, PJ_EINVAL);
    std::lock_guard<std::recursive_mutex> lock(mgr->mutex);
    pjmedia_codec_factory* f = factory_for(mgr, info);
    return f ? f->op->alloc_codec(f, info, p_codec) : PJMEDIA_CODEC_EUNSUP;
}

// Routes to the factory recorded in the instance without taking the manager lock or consulting its
// factory list.
pj_status_t pjmedia_codec_mgr_dealloc_codec(pjmedia_codec_mgr* mgr, pjmedia_codec* codec) {
    PJ_ASSERT_RETURN(mgr && codec && codec->factory, PJ_EINVAL);
    return codec->factory->op->dealloc_codec(codec->factory, codec);
}

// %.*s bounds the name by slen, and a null name prints as empty. For example, PCMU at 8000 Hz with
// 1 channel gives "PCMU/8000/1". Output is cut to fit and terminated whenever max_len is above
// zero.
char* pjmedia_codec_info_to_id(const pjmedia_codec_info* info, char* buf, unsigned max_len) {
    if (!buf || max_len == 0) return buf;
    const int len = info->encoding_name.slen > 0 ? static_cast<int>(info->encoding_name.slen) : 0;
    std::snprintf(buf, max_len, "%.*s/%u/%u", len, info->encoding_name.ptr ? info->encoding_name.ptr : "",
                  info->clock_rate, info->channel_cnt);
    return buf;
}
