// keeps an empty layer a valid library
