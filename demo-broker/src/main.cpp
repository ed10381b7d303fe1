// Placeholder until the broker's server is in place.
int main() { return 0; }
