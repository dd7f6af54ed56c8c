// Saves ever-changing setlists into the store at argv[1] until it is killed. Save number n holds
// n % 7 + 1 songs, every one named "n/k", so a reader can tell a whole save from a torn one.
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "platform/preferences_store.h"
#include "services/setlist_storage.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) return 2;
    velmora::PreferencesStore store(QString::fromLocal8Bit(argv[1]));
    velmora::SetlistStorage storage(store);
    for (long n = 0;; ++n) {
        std::vector<velmora::SetlistSong> songs;
        for (long k = 0; k <= n % 7; ++k) {
            velmora::SetlistSong song{"id" + std::to_string(k),
                                      std::to_string(n) + "/" + std::to_string(k),
                                      velmora::AppConfig{}};
            song.config.bpm = 40 + n % 200;
            songs.push_back(song);
        }
        if (!storage.save(songs)) return 1;
        if (n == 0) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}
