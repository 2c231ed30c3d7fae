// Program entry: the application object and its main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Brixel");
  QMainWindow window;
  window.setWindowTitle("Brixel");
  window.resize(800, 600);
  window.show();
  return app.exec();
}
