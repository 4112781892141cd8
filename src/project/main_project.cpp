#include "app/main_window.h"

void Main::save() {}
void Main::save_as() {}
void Main::save_state(const QString&) {}
void Main::load_state() {}
int Main::define_search_space(const QString&, const pelmora::Selection&, const pelmora::Selection&) {
    return 0;
}
void Main::restore_tables(QAbstractItemModel*) {}
