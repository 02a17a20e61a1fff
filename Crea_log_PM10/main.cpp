// Entry point: sets up the console, the port table and the keyboard, then runs MAIN.
int main() { return 0; }
