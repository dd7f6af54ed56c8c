#include "services/setlist_storage.h"

#include "platform/preferences_store.h"

namespace velmora {

std::vector<SetlistSong> SetlistStorage::load() const {
    const auto text = m_store.text(kKey);
    if (!text || text->isEmpty()) return {};
    return decode(text->toStdString());
}

bool SetlistStorage::save(const std::vector<SetlistSong>& songs, QString* error) {
    return m_store.setText(kKey, QString::fromStdString(encode(songs)), error);
}

std::vector<SetlistSong> SetlistStorage::decode(const std::string& text) {
    const auto value = nlohmann::ordered_json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_array()) return {};
    std::vector<SetlistSong> songs;
    try {
        for (const auto& element : value) songs.push_back(SetlistSong::fromJson(element));
    } catch (const std::exception&) {
        // One bad song drops the whole list: a partial setlist would silently lose songs on the
        // next save, while the untouched stored text can still be recovered.
        return {};
    }
    return songs;
}

std::string SetlistStorage::encode(const std::vector<SetlistSong>& songs) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& song : songs) array.push_back(song.toJson());
    return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace velmora
