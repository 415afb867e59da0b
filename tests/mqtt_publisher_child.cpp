// A program that publishes and waits to be killed: HOST PORT PREFIX.
#include <QCoreApplication>

#include "MqttPublisher.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return 2;
  qelvane::TMqttOptions options;
  options.Host = argv[1];
  options.Port = std::atoi(argv[2]);
  options.Prefix = argv[3];
  options.ClientId = options.Prefix + "-child";
  qelvane::TMqttPublisher publisher(options);
  publisher.SetCamera("door");
  publisher.Start();
  return app.exec();
}
